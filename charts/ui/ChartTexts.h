#pragma once
// The texts the charts show (menus, dialogs, period captions, notices), numbered in the language
// pack. Without a pack they read in simplified Chinese, so a chart drawn by a tool or a test
// speaks as the terminal did before its pack was loaded. Read them when they are shown: after a
// change of language the windows receive a language-change event and show them again.

#include "formula/Comm.h"

#include <QString>

enum ChartTextNumber : int {
    kTextRemoveIndicators = 3000,
    kTextRemoveDrawings = 3001,
    kTextZoomIn = 3002,
    kTextZoomOut = 3003,
    kTextCandles = 3004,
    kTextBars = 3005,
    kTextDraw = 3006,
    kTextTrendLine = 3007,
    kTextSpeedResistance = 3008,
    kTextGannAngles = 3009,
    kTextGoldenSection = 3010,
    kTextText = 3011,
    kTextUsualIndicators = 3012,
    kTextTrendIndicators = 3013,
    kTextCounterTrendIndicators = 3014,
    kTextEnergyIndicators = 3015,
    kTextSupportIndicators = 3016,
    kTextOtherIndicators = 3017,
    kTextSaveTemplate = 3018,
    kTextNewestBar = 3019,
    kTextFirstPeriod = 3020,  // 3020 .. 3030: the period captions, in the order of TWeekStyle
    kTextObjectList = 3040,
    kTextName = 3041,
    kTextTitle = 3042,
    kTextKind = 3043,
    kTextObjectListNote = 3044,
    kTextOk = 3045,
    kTextCancel = 3046,
    kTextIndicator = 3047,
    kTextAddText = 3048,
    kTextColour = 3049,
    kTextSize = 3050,
    kTextNotInCatalogue = 3051,
    kTextFeedCut = 3060,
    kTextLoadingPrices = 3061,
    kTextTabLimit = 3062,
    kTextIndicatorError = 3070,
    kTextDataWindow = 3100,
    kTextReadoutTime = 3101,
    kTextReadoutOpen = 3102,
    kTextReadoutHigh = 3103,
    kTextReadoutLow = 3104,
    kTextReadoutClose = 3105,
    kTextReadoutChange = 3106,
    kTextReadoutChangePercent = 3107,
    kTextOrderUp = 3110,
    kTextOrderDown = 3111,
    kTextShowSettledOrders = 3112,
    kTextOrderWon = 3113,
    kTextOrderLost = 3114,
    kTextOrderNumber = 3115,
    kTextOrderPeriod = 3116,
    kTextOrderEntryPrice = 3117,
    kTextOrderOpened = 3118,
    kTextOrderCloses = 3119,
    kTextOrderExpectedGain = 3120,
    kTextOrderSettlePrice = 3121,
    kTextOrderResult = 3122,
    kTextOrderRecord = 3177,
    kTextShowInOrderList = 3178,
    kTextOrderPreview = 3179,
    kTextOrderRecordTitle = 3181,
};

// The text in the language in use, or in simplified Chinese without a pack.
QString ChartText(int number);
// The caption of a period kind in the title of a chart ("5分钟", "5 min").
QString PeriodText(TWeekStyle kind);
