/*
 * Renders a dataset as aligned plain text. render first builds header cells from headerCell and
 * collects every record's shown value. It then sizes each column to its widest cell in terminal
 * places and joins the columns with " | " under a dashed rule. Numeric columns are padded on the
 * left so their values line up at the right, and displayWidth counts two places for each code
 * point in the wide ranges, so Chinese text lines up.
 */
#include "tools/DataSetTable.h"

#include "dataset/FieldValue.h"
#include "tools/DataSetCsv.h"

#include <algorithm>

namespace cdstable {
namespace {

// Byte values longer than this show their first 32 bytes in hex, followed by the total count.
constexpr qsizetype kShownBytes = 32;
const QString kNull = "<null>";
const QString kSeparator = " | ";

struct WideRange {
    char32_t first;
    char32_t last;
};

// East Asian wide and fullwidth characters, which a terminal shows two places wide.
constexpr WideRange kWideRanges[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

qsizetype displayWidth(const QString &text)
{
    qsizetype width = 0;
    // Counts code points through toUcs4, so a surrogate pair counts as one character.
    for (const char32_t codePoint : text.toUcs4()) {
        const bool wide = std::any_of(std::begin(kWideRanges), std::end(kWideRanges), [codePoint](const WideRange &range) {
            return codePoint >= range.first && codePoint <= range.last;
        });
        width += wide ? 2 : 1;
    }
    return width;
}

QString shownBytes(const QByteArray &bytes)
{
    if (bytes.size() <= kShownBytes)
        return QString::fromLatin1(bytes.toHex());
    return QString::fromLatin1(bytes.left(kShownBytes).toHex()) + QString("... (%1 bytes)").arg(bytes.size());
}

QString shownValue(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid())
        return kNull;
    if (FieldTypeIsBytes(field.type))
        return shownBytes(value.toByteArray());
    QString text = fieldvalue::toText(field.type, value);
    // The backslash is escaped first, so a literal backslash followed by n shows as \\n and stays
    // distinct from an escaped line break.
    return text.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t");
}

QString padded(const QString &text, qsizetype width, bool alignRight)
{
    // Widths are column maxima, so the fill is never negative.
    const QString fill(width - displayWidth(text), ' ');
    return alignRight ? fill + text : text + fill;
}

QString line(const QStringList &cells, const QList<qsizetype> &widths, const QList<bool> &alignRight)
{
    QStringList parts;
    for (qsizetype column = 0; column < cells.size(); ++column)
        parts.append(padded(cells[column], widths[column], alignRight[column]));
    QString text = parts.join(kSeparator);
    // Trailing spaces from padding the last column are trimmed.
    while (text.endsWith(' '))
        text.chop(1);
    return text + '\n';
}

}  // namespace

QString render(ClientDataSet &dataSet)
{
    const QList<FieldDef> &fields = dataSet.FieldDefs();
    QList<QStringList> rows;
    QStringList header;
    for (const FieldDef &field : fields) {
        const QString cell = cdscsv::headerCell(field);
        // Drops the name and its colon from the header cell, so "n:string:20" shows as "n
        // (string:20)".
        header.append(field.name + " (" + cell.mid(field.name.size() + 1) + ")");
    }
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList cells;
        for (qsizetype column = 0; column < fields.size(); ++column)
            cells.append(shownValue(fields[column], dataSet.FieldValue(int(column))));
        rows.append(cells);
    }
    QList<qsizetype> widths;
    QList<bool> alignRight;
    for (qsizetype column = 0; column < fields.size(); ++column) {
        qsizetype width = displayWidth(header[column]);
        for (const QStringList &cells : rows)
            width = std::max(width, displayWidth(cells[column]));
        widths.append(width);
        // Only data cells of numeric fields are right-aligned; the header row is always
        // left-aligned.
        alignRight.append(FieldTypeIsNumeric(fields[column].type));
    }
    QStringList rules;
    for (const qsizetype width : widths)
        rules.append(QString(width, '-'));
    QString text = line(header, widths, QList<bool>(fields.size(), false)) + rules.join("-+-") + '\n';
    for (const QStringList &cells : rows)
        text += line(cells, widths, alignRight);
    // The record count closes the table.
    return text + QString("(%1 records)\n").arg(rows.size());
}

}  // namespace cdstable
