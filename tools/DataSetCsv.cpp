/*
 * Converts a client dataset to and from its CSV form. toCsv walks the dataset's records and writes
 * a header of typed field cells, then one line per record. packetFromCsv runs in stages, each only
 * after the one before it is clean: it decodes UTF-8, splits the text into records with CsvReader,
 * builds fields from the first record's header cells, then appends every other record as typed
 * values and returns the dataset's packet. Header cells and data cells report every problem they
 * find as a line-numbered message, while a CSV syntax error stops reading at once. headerCell and
 * fieldFromHeaderCell are the two directions of one header-cell format.
 */
#include "tools/DataSetCsv.h"

#include "dataset/FieldValue.h"

#include <QLocale>
#include <QStringDecoder>

#include <optional>

namespace cdscsv {
namespace {

// Pairs a header word with the attribute flag it stands for.
struct AttributeWord {
    const char *word;
    FieldAttribute attribute;
};

// headerCell writes attribute words in this order, so a dumped header always lists them the same
// way; fieldFromHeaderCell takes them in any order.
constexpr AttributeWord kAttributeWords[] = {
    {"required", FieldAttribute::Required},
    {"readonly", FieldAttribute::ReadOnly},
    {"hidden", FieldAttribute::Hidden},
};

// Dropped from the start of the input before decoding, so a CSV saved with a byte order mark still
// reads.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// ---- reading CSV ----

struct Cell {
    // The cell's text with any enclosing quotes removed and doubled quotes already turned into
    // single ones.
    QString text;
    // Whether the cell began with a quote; valueOfCell uses it to tell "" (empty text or bytes)
    // from an empty unquoted cell (null).
    bool quoted = false;
};

struct CsvRecord {
    // The line the record starts on, used in every error about it; a quoted value holding line
    // breaks makes later records start further down.
    int line = 0;
    QList<Cell> cells;
};

// Splits decoded text into records in a single pass. m_at walks the text, and m_line counts every
// '\n' consumed, both record ends and those inside quoted values. A record ends at '\n' or at the
// end of the text. A CR just before that LF is dropped from an unquoted last cell and skipped
// after a closing quote.
class CsvReader {
public:
    explicit CsvReader(QString text)
        : m_text(std::move(text))
    {
    }

    // Every record; nullopt after an error, which `error` then holds.
    std::optional<QList<CsvRecord>> records(QString &error)
    {
        QList<CsvRecord> records;
        // A final newline leaves m_at at the end, so no empty record follows it; a blank line in
        // the middle gives a record of one empty cell, which then fails the cell count in
        // appendRecord.
        while (m_at < m_text.size()) {
            CsvRecord record{m_line, {}};
            if (!readRecord(record.cells, error))
                return std::nullopt;
            records.append(std::move(record));
        }
        return records;
    }

private:
    bool readRecord(QList<Cell> &cells, QString &error)
    {
        // Each pass reads one cell, then consumes the character after it: ',' leads to the next
        // cell, and '\n' or the end of the text ends the record. A trailing comma therefore adds
        // one empty cell, e.g. "a," is two cells.
        for (;;) {
            Cell cell;
            if (!readCell(cell, error))
                return false;
            cells.append(std::move(cell));
            if (m_at >= m_text.size())
                return true;
            const QChar separator = m_text[m_at++];
            if (separator == '\n') {
                ++m_line;
                return true;
            }
        }
    }

    bool readCell(Cell &cell, QString &error)
    {
        // A cell counts as quoted only when its very first character is a quote; a quote anywhere
        // else in an unquoted cell is refused.
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return readQuoted(cell, error);
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '\n') {
            if (m_text[m_at] == '"') {
                error = QString("line %1: a quote inside a value that does not begin with one; quote the whole value").arg(m_line);
                return false;
            }
            ++m_at;
        }
        cell.text = withoutCarriageReturn(QStringView(m_text).sliced(start, m_at - start));
        return true;
    }

    bool readQuoted(Cell &cell, QString &error)
    {
        // Kept so that an unclosed quote is reported where the value began, not where the text ran
        // out.
        const int startLine = m_line;
        cell.quoted = true;
        // Steps past the opening quote.
        ++m_at;
        for (;;) {
            // Each pass copies the text up to the next quote. A doubled quote adds one '"' and
            // carries on; any other quote closes the value. For example "a""b" reads as a"b.
            const qsizetype quote = m_text.indexOf('"', m_at);
            if (quote < 0) {
                error = QString("line %1: a quoted value is not closed").arg(startLine);
                return false;
            }
            const QStringView part = QStringView(m_text).sliced(m_at, quote - m_at);
            cell.text += part;
            // Line breaks inside the value advance m_line, so later records and errors keep their
            // true line numbers.
            m_line += int(part.count('\n'));
            m_at = quote + 1;
            if (m_at < m_text.size() && m_text[m_at] == '"') {
                cell.text += '"';
                ++m_at;
                continue;
            }
            // A CR just before the LF that follows a closing quote is skipped, so CR LF files read
            // like LF files; the '\n' itself is left for readRecord to consume as the separator.
            if (m_at < m_text.size() && m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
                ++m_at;
            // Only a separator or the end of the text may follow a closing quote, so "ab"c is
            // refused.
            if (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '\n') {
                error = QString("line %1: text after the closing quote of a value").arg(m_line);
                return false;
            }
            return true;
        }
    }

    // A line that ends in CR LF.
    QString withoutCarriageReturn(QStringView text) const
    {
        // m_at already stands past the cell, on the character that ends it; only a cell that ends
        // the line loses a final '\r', so a '\r' before a comma stays in the text.
        const bool endsLine = m_at >= m_text.size() || m_text[m_at] == '\n';
        if (endsLine && text.endsWith('\r'))
            text.chop(1);
        return text.toString();
    }

    QString m_text;
    qsizetype m_at = 0;
    // Lines are counted from 1.
    int m_line = 1;
};

// ---- writing CSV ----

QString quotedIfNeeded(const QString &text)
{
    // Empty text is quoted too, so it writes as "" and reads back as empty text while a null
    // writes as an empty cell; '\r' forces quotes so the reader's CR stripping cannot remove it.
    const bool needsQuotes = text.isEmpty() || text.contains(',') || text.contains('"') || text.contains('\n') || text.contains('\r');
    if (!needsQuotes)
        return text;
    // Inner quotes are doubled, e.g. a"b becomes "a""b".
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

QString cellText(const FieldDef &field, const QVariant &value)
{
    // An invalid QVariant is null and writes as an empty unquoted cell.
    if (!value.isValid())
        return {};
    switch (FactsOf(field.type).kind) {
    case ValueKind::Text:
        return quotedIfNeeded(value.toString());
    case ValueKind::Bytes:
        return quotedIfNeeded(QString::fromLatin1(value.toByteArray().toHex()));
    case ValueKind::Boolean:
        return value.toBool() ? "true" : "false";
    case ValueKind::Number:
        // Shortest round-trip form, e.g. 0.1 writes as 0.1 rather than as seventeen digits, and it
        // still reads back as the same double.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        // Dates, times and whole numbers take the field value's own text form.
        return fieldvalue::toText(field.type, value);
    }
}

QString joinedLine(const QStringList &cells)
{
    // Every line, the last included, ends with '\n', which the reader takes without adding an
    // empty record.
    return cells.join(',') + '\n';
}

// ---- cells to values ----

bool isWholeNumber(const QString &text)
{
    // An optional leading minus and then at least one ASCII digit: "-" and "" are refused, and so
    // are "+5" and " 5". No range is checked here.
    const qsizetype digitsFrom = text.startsWith('-') ? 1 : 0;
    if (text.size() <= digitsFrom)
        return false;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

bool isHex(const QString &text)
{
    // Odd lengths are refused because each byte takes two digits; an empty string passes as zero
    // bytes.
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The value of one cell for `field`; `error` says why there is none.
std::optional<QVariant> valueOfCell(const FieldDef &field, const Cell &cell, QString &error)
{
    // An empty unquoted cell is null whatever the field's type.
    if (cell.text.isEmpty() && !cell.quoted)
        return QVariant();
    // Text fields take the cell as it is, so a quoted empty cell gives empty text.
    if (FieldTypeIsText(field.type))
        return QVariant(cell.text);
    if (FieldTypeIsBytes(field.type)) {
        if (!isHex(cell.text)) {
            error = "expected bytes as pairs of hex digits";
            return std::nullopt;
        }
        return QVariant(QByteArray::fromHex(cell.text.toLatin1()));
    }
    // For every type that is neither text nor bytes, a quoted empty cell has no value and is
    // refused.
    if (cell.text.isEmpty()) {
        error = "\"\" is no " + FieldTypeName(field.type) + " value; an empty cell without quotes is null";
        return std::nullopt;
    }
    switch (FactsOf(field.type).kind) {
    case ValueKind::Boolean:
        // The match ignores case, so TRUE and False both read.
        if (cell.text.compare("true", Qt::CaseInsensitive) == 0 || cell.text.compare("false", Qt::CaseInsensitive) == 0)
            return QVariant(cell.text.compare("true", Qt::CaseInsensitive) == 0);
        error = QString("'%1' is neither true nor false").arg(cell.text);
        return std::nullopt;
    case ValueKind::Number: {
        bool ok = false;
        const double number = cell.text.toDouble(&ok);
        if (ok)
            return QVariant(number);
        error = QString("'%1' is no number").arg(cell.text);
        return std::nullopt;
    }
    case ValueKind::WholeNumber:
        // The digits go on as text, unconverted, so even a value too long for any integer type
        // reaches the field unchanged.
        if (isWholeNumber(cell.text))
            return QVariant(cell.text);  // the field checks the range
        error = QString("'%1' is no whole number").arg(cell.text);
        return std::nullopt;
    default:
        return QVariant(cell.text);  // dates and times: the field reads their text
    }
}

// ---- header ----

std::optional<FieldType> fieldTypeNamed(const QString &name)
{
    // Exact, case-sensitive match against each known type's name.
    for (const FieldTypeFacts &facts : KnownFieldTypes()) {
        if (QLatin1String(facts.name) == name)
            return facts.type;
    }
    return std::nullopt;
}

std::optional<FieldAttribute> attributeNamed(const QString &word)
{
    for (const AttributeWord &known : kAttributeWords) {
        if (word == known.word)
            return known.attribute;
    }
    return std::nullopt;
}

// Throws DataSetError; fieldsOfHeader catches it per cell, so every bad header cell is reported.
[[noreturn]] void refuse(const QString &message)
{
    throw DataSetError(message);
}

// All known type names, for the message about a cell with no valid type.
QString typeList()
{
    QStringList names;
    for (const FieldTypeFacts &facts : KnownFieldTypes())
        names.append(QString::fromLatin1(facts.name));
    return names.join(", ");
}

// ---- making ----

QStringList decodeErrors(const QByteArray &csv, QString &text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(csv.startsWith(kUtf8Bom) ? csv.mid(3) : csv);
    if (decoder.hasError())
        return {"line 1: the CSV is not UTF-8 text"};
    // Checked after decoding, so a file holding only a byte order mark also counts as empty.
    if (text.isEmpty())
        return {"line 1: the CSV is empty: it needs a header of fields"};
    return {};
}

QList<FieldDef> fieldsOfHeader(const CsvRecord &header, QStringList &errors)
{
    QList<FieldDef> fields;
    // Every header cell is tried, so all bad cells are reported together under the header's line.
    for (const Cell &cell : header.cells) {
        try {
            fields.append(fieldFromHeaderCell(cell.text));
        } catch (const DataSetError &error) {
            errors.append(QString("line %1: %2").arg(header.line).arg(QString::fromStdString(error.what())));
        }
    }
    return fields;
}

void appendRecord(ClientDataSet &dataSet, const CsvRecord &record, QStringList &errors)
{
    const QList<FieldDef> &fields = dataSet.FieldDefs();
    // A record must have exactly one cell per field; for example, 3 cells against 4 fields reports
    // "3 values, the header has 4 fields" and skips the record.
    if (record.cells.size() != fields.size()) {
        errors.append(QString("line %1: %2 values, the header has %3 fields").arg(record.line).arg(record.cells.size()).arg(fields.size()));
        return;
    }
    QVariantList values;
    for (qsizetype column = 0; column < fields.size(); ++column) {
        QString error;
        const auto value = valueOfCell(fields[column], record.cells[column], error);
        // The first bad cell ends this record's checks; later records are still read, so their
        // errors are reported too.
        if (!value) {
            errors.append(QString("line %1, field '%2': %3").arg(record.line).arg(fields[column].name, error));
            return;
        }
        values.append(*value);
    }
    try {
        // The dataset may still refuse the values with DataSetError; its message is reported under
        // the record's line.
        dataSet.AppendRecord(values);
    } catch (const DataSetError &error) {
        errors.append(QString("line %1: %2").arg(record.line).arg(QString::fromStdString(error.what())));
    }
}

QStringList omissionsOf(const ClientDataSet &dataSet)
{
    QStringList omissions;
    // The three attributes a header cell can name; any other attribute bit is lost in CSV and
    // reported.
    constexpr int kCarriedAttributes = int(FieldAttribute::Required) | int(FieldAttribute::ReadOnly) | int(FieldAttribute::Hidden);
    for (const FieldDef &field : dataSet.FieldDefs()) {
        if (!field.properties.isEmpty())
            omissions.append(QString("field '%1' has column properties the CSV leaves out").arg(field.name));
        if (field.attributes.toInt() & ~kCarriedAttributes)
            omissions.append(QString("field '%1' has attribute bits the CSV leaves out").arg(field.name));
    }
    // toCsv shows the records as the dataset currently holds them, so pending changes are listed
    // as something the CSV does not keep.
    if (dataSet.ChangeCount() > 0)
        omissions.append(QString("%1 pending changes: the CSV shows the records as they are now").arg(dataSet.ChangeCount()));
    return omissions;
}

}  // namespace

// Builds "name:type", then ":size" when the type needs a width or a size is set, then attribute
// words in kAttributeWords order. For example, a required field n of type string and size 20 gives
// n:string:20:required. ReadOnly is not written for an AutoInc field.
QString headerCell(const FieldDef &field)
{
    QString cell = field.name + ':' + FieldTypeName(field.type);
    if (FieldTypeHasWidth(field.type) || field.size > 0)
        cell += ':' + QString::number(field.size);
    for (const AttributeWord &known : kAttributeWords) {
        const bool implied = known.attribute == FieldAttribute::ReadOnly && field.type == FieldType::AutoInc;
        if (field.attributes.testFlag(known.attribute) && !implied)
            cell += ':' + QString::fromLatin1(known.word);
    }
    return cell;
}

FieldDef fieldFromHeaderCell(const QString &cell)
{
    // Reads from the right: attribute words first, then an optional width, then the type, and
    // whatever remains, joined by ':', is the name. For example, "a:b:string:20:hidden" gives
    // hidden, size 20, type string and name "a:b".
    QStringList parts = cell.split(':');
    FieldDef field;
    // parts.size() > 1 keeps at least one part for the name and type, so a bare "hidden" is not
    // used up as an attribute.
    while (parts.size() > 1 && attributeNamed(parts.last()))
        field.attributes |= *attributeNamed(parts.takeLast());
    bool hasWidth = false;
    // A width is taken only while three or more parts remain, so in "5:int32" the 5 stays the
    // name.
    if (parts.size() > 2 && isWholeNumber(parts.last())) {
        // toInt fails on digits beyond int, so a value such as 99999999999 is refused along with
        // negatives.
        field.size = parts.takeLast().toInt(&hasWidth);
        if (!hasWidth || field.size < 0)
            refuse(QString("'%1': the width is no number from 0 to 65535").arg(cell));
    }
    // The type is the last remaining part and needs a name before it, so a cell of a single part
    // is refused.
    const auto type = parts.size() > 1 ? fieldTypeNamed(parts.last()) : std::nullopt;
    if (!type)
        refuse(QString("'%1' is no field: write name:type[:width][:required|readonly|hidden], with a type of %2").arg(cell, typeList()));
    parts.removeLast();
    field.type = *type;
    field.name = parts.join(':');
    // A type that needs a width refuses a cell without one, e.g. "n:string".
    if (FieldTypeHasWidth(field.type) && !hasWidth)
        refuse(QString("'%1': a %2 field needs its width, as in %3:%2:20").arg(cell, FieldTypeName(field.type), field.name));
    return field;
}

// Moves the dataset's cursor from First to Eof, which is why the dataset is not const. Header
// cells are quoted like values, so a field name with a comma survives.
CsvDump toCsv(ClientDataSet &dataSet)
{
    const QList<FieldDef> &fields = dataSet.FieldDefs();
    QStringList header;
    for (const FieldDef &field : fields)
        header.append(quotedIfNeeded(headerCell(field)));
    QString text = joinedLine(header);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList cells;
        for (qsizetype column = 0; column < fields.size(); ++column)
            cells.append(cellText(fields[column], dataSet.FieldValue(int(column))));
        text += joinedLine(cells);
    }
    // Written as UTF-8 with no byte order mark.
    return {text.toUtf8(), omissionsOf(dataSet)};
}

// Every stage returns as soon as it has errors, so a later stage only sees input that earlier
// stages accepted.
PacketMaking packetFromCsv(const QByteArray &csv)
{
    QString text;
    QStringList errors = decodeErrors(csv, text);
    if (!errors.isEmpty())
        return {{}, errors};
    QString readError;
    const auto records = CsvReader(text).records(readError);
    if (!records)
        return {{}, {readError}};
    // records is never empty here, since decodeErrors refuses empty text and a non-empty text
    // yields at least one record.
    const QList<FieldDef> fields = fieldsOfHeader(records->first(), errors);
    if (!errors.isEmpty())
        return {{}, errors};
    ClientDataSet dataSet;
    try {
        dataSet.CreateDataSet(fields);
    } catch (const DataSetError &error) {
        // An error from creating the fields as a whole is reported under the header's line.
        return {{}, {QString("line %1: %2").arg(records->first().line).arg(QString::fromStdString(error.what()))}};
    }
    // Index 0 is the header, so data records start at 1.
    for (qsizetype i = 1; i < records->size(); ++i)
        appendRecord(dataSet, (*records)[i], errors);
    if (!errors.isEmpty())
        return {{}, errors};
    // Stores the appended records as data rather than as pending changes before the packet is
    // taken.
    dataSet.MergeChangeLog();
    return {dataSet.Data(), {}};
}

}  // namespace cdscsv
