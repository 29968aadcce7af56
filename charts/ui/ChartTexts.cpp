/*
 * Resolves a chart text number through the language pack first. When the pack yields an empty
 * text, it falls back to the period captions or to a built-in table of simplified Chinese texts.
 * PeriodText builds on the same lookup, and CatalogueGroups pairs fixed group keys with their
 * caption numbers.
 */
#include "charts/ui/ChartTexts.h"

#include "shell/ULanguage.h"

#include <utility>

namespace {

// Fallback texts by number. The %1 and %2 placeholders are filled by callers with QString::arg, so
// each text's placeholder count must match what its callers pass.
constexpr std::pair<int, const char16_t *> kOwnTexts[] = {
    {kTextRemoveIndicators, u"删除指标"},
    {kTextRemoveDrawings, u"删除画线"},
    {kTextZoomIn, u"放大"},
    {kTextZoomOut, u"缩小"},
    {kTextCandles, u"蜡烛图"},
    {kTextBars, u"美国线"},
    {kTextDraw, u"画线"},
    {kTextTrendLine, u"趋势线"},
    {kTextSpeedResistance, u"阻速线"},
    {kTextGannAngles, u"江恩角度线"},
    {kTextGoldenSection, u"黄金分割线"},
    {kTextText, u"文字"},
    {kTextUsualIndicators, u"常用指标"},
    {kTextTrendIndicators, u"趋向类指标"},
    {kTextCounterTrendIndicators, u"反趋向类指标"},
    {kTextEnergyIndicators, u"能量类指标"},
    {kTextSupportIndicators, u"压力支撑指标"},
    {kTextOtherIndicators, u"其他指标"},
    {kTextSaveTemplate, u"保存模板"},
    {kTextNewestBar, u"最新K线"},
    {kTextObjectList, u"对象列表"},
    {kTextName, u"名称"},
    {kTextTitle, u"标题"},
    {kTextKind, u"类别"},
    {kTextObjectListNote, u"勾选表示保留指标, 非勾选表示删除图表指标."},
    {kTextOk, u"确定"},
    {kTextCancel, u"取消"},
    {kTextIndicator, u"指标"},
    {kTextAddText, u"添加文字"},
    {kTextColour, u"颜色"},
    {kTextSize, u"大小"},
    {kTextNotInCatalogue, u"(目录中没有)"},
    {kTextFeedCut, u"行情中断"},
    {kTextLoadingPrices, u"获取数据中,请稍后"},
    {kTextTabLimit, u"最多打开 %1 个K线图, 请先关闭一个"},
    {kTextIndicatorError, u"指标 %1 有错误: %2"},
    {kTextDataWindow, u"数据窗口"},
    {kTextReadoutTime, u"时间"},
    {kTextReadoutOpen, u"开盘"},
    {kTextReadoutHigh, u"最高"},
    {kTextReadoutLow, u"最低"},
    {kTextReadoutClose, u"收盘"},
    {kTextReadoutChange, u"涨跌"},
    {kTextReadoutChangePercent, u"涨幅"},
    {kTextOrderUp, u"买涨"},
    {kTextOrderDown, u"买跌"},
    {kTextShowSettledOrders, u"显示已结算订单"},
    {kTextOrderWon, u"赢"},
    {kTextOrderLost, u"输"},
    {kTextOrderNumber, u"订单 %1"},
    {kTextOrderPeriod, u"时段 %1"},
    {kTextOrderEntryPrice, u"下单价 %1"},
    {kTextOrderOpened, u"下单时间 %1"},
    {kTextOrderCloses, u"到期时间 %1"},
    {kTextOrderExpectedGain, u"预收益 %1"},
    {kTextOrderSettlePrice, u"结算价 %1"},
    {kTextOrderResult, u"盈亏 %1"},
    {kTextSetAlert, u"设置价格提醒..."},
    {kTextAlertsList, u"价格提醒列表"},
    {kTextAlertDialog, u"价格提醒"},
    {kTextAlertProduct, u"商品"},
    {kTextAlertPrice, u"价格"},
    {kTextAlertDirection, u"方向"},
    {kTextCrossingUp, u"上穿"},
    {kTextCrossingDown, u"下穿"},
    {kTextCrossingEither, u"上穿或下穿"},
    {kTextAlertRepeat, u"重复提醒"},
    {kTextAlertPause, u"间隔"},
    {kTextSeconds, u"秒"},
    {kTextAlertExpires, u"有效期至"},
    {kTextAlertOnce, u"仅一次"},
    {kTextAlertRepeats, u"重复, 间隔 %1 秒"},
    {kTextNeverExpires, u"永久有效"},
    {kTextAlertState, u"状态"},
    {kTextAlertArmed, u"有效"},
    {kTextAlertPaused, u"暂停中"},
    {kTextAlertFired, u"已触发"},
    {kTextAlertExpired, u"已过期"},
    {kTextAlertLastFired, u"上次触发"},
    {kTextAlertEdit, u"修改"},
    {kTextAlertDelete, u"删除"},
    {kTextAlertFiredLines, u"触发记录"},
    {kTextAlertFiredLine, u"%1  %2 %3 %4, 现价 %5"},
    {kTextAlertNotice, u"价格提醒: %1"},
    {kTextAlertNoticeBody, u"%1 %2, 现价 %3"},
    {kTextAlertClose, u"关闭"},
    {kTextOrderRecord, u"订单记录…"},
    {kTextShowInOrderList, u"在订单列表中显示"},
    {kTextOrderPreview, u"预览"},
    {kTextOrderRecordTitle, u"订单 %1 的记录"},
    {kTextParameters, u"参数…"},
    {kTextParametersTitle, u"指标参数"},
    {kTextParametersDefault, u"默认"},
    {kTextImportIndicators, u"导入指标…"},
    {kTextExportIndicators, u"导出指标…"},
    {kTextIndicatorFiles, u"指标文件"},
    {kTextReplaceIndicator, u"指标“%1”已存在，替换吗？"},
    {kTextImportRefused, u"无法导入 %1：%2"},
    {kTextImportUnreadable, u"文件无法读取。"},
    {kTextImportNotACatalogue, u"这不是指标文件。"},
    {kTextImportNoIndicator, u"文件中没有指标。"},
    {kTextImportUnnamed, u"有一个指标没有名称。"},
    {kTextImportDoesNotCompile, u"指标公式不能编译。"},
    {kTextImported, u"已导入 %1 个指标。"},
    {kTextExportFailed, u"无法导出：%1"},
    {kTextEditIndicator, u"编辑指标…"},
    {kTextNewIndicator, u"新建指标…"},
    {kTextEditorTitle, u"指标编辑器"},
    {kTextEditorName, u"名称"},
    {kTextEditorIndicatorTitle, u"标题"},
    {kTextEditorGroup, u"分组"},
    {kTextEditorPricePane, u"画在主图上"},
    {kTextEditorParameter, u"参数"},
    {kTextEditorMinimum, u"最小值"},
    {kTextEditorMaximum, u"最大值"},
    {kTextEditorDefault, u"默认值"},
    {kTextEditorRemark, u"说明"},
    {kTextEditorFormula, u"公式"},
    {kTextEditorApply, u"应用"},
    {kTextEditorSave, u"保存"},
    {kTextEditorRestore, u"恢复"},
    {kTextEditorClose, u"关闭"},
    {kTextEditorCompiles, u"公式无误。"},
    {kTextEditorAtPlace, u"第 %1 行第 %2 列：%3"},
    {kTextEditorAddParameter, u"添加参数"},
    {kTextEditorRemoveParameter, u"删除参数"},
    {kTextEditorNeedsName, u"指标需要名称。"},
    {kTextEditorNeedsFormula, u"指标需要公式。"},
    {kTextEditorCannotSave, u"无法保存：%1"},
};

QString ownText(int number)
{
    // Period numbers map to captions by offset: with kTextFirstPeriod at 3020, number 3025 gives
    // the caption of TWeekStyle 5. The range's end follows the size of kPeriodKinds.
    if (number >= kTextFirstPeriod && number < kTextFirstPeriod + int(kPeriodKinds.size()))
        return PeriodCaption(TWeekStyle(number - kTextFirstPeriod));
    // A linear search; if a number appeared twice, its first entry would win.
    for (const auto &[own, text] : kOwnTexts)
        if (own == number)
            return QString::fromUtf16(text);
    // A number found neither in the pack nor here yields an empty QString.
    return {};
}

}  // namespace

QString ChartText(int number)
{
    // An empty text from the pack counts as missing, so the built-in text shows instead; a pack
    // cannot blank a text out.
    const QString text = LanguageText(number);
    return text.isEmpty() ? ownText(number) : text;
}

std::span<const CatalogueGroup> CatalogueGroups()
{
    // Each group pairs a fixed Chinese key with the number of its caption; the key stays the same
    // whatever language is in use.
    static constexpr CatalogueGroup kGroups[] = {
        {u"趋向类指标", kTextTrendIndicators},   {u"反趋向类指标", kTextCounterTrendIndicators},
        {u"能量类指标", kTextEnergyIndicators},  {u"压力支撑指标", kTextSupportIndicators},
        {u"其他指标", kTextOtherIndicators},
    };
    // The array has static storage, so the returned span stays valid after the call.
    return kGroups;
}

QString PeriodText(TWeekStyle kind)
{
    // Kinds beyond kPeriodKinds give an empty text rather than a number past the period range.
    if (std::size_t(kind) >= kPeriodKinds.size())
        return {};
    // A pack's period caption wins; otherwise ownText falls back to PeriodCaption.
    return ChartText(kTextFirstPeriod + int(kind));
}
