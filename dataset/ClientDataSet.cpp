/*
 * Keeps an in-memory table whose records live in a RecordStore that tracks pending changes. A view
 * list of the physical positions of non-deleted records, sorted by the index fields when there is
 * an index, is what the cursor moves through. CreateDataSet and a non-empty SetData close the
 * dataset and then call open(), which resolves the kept index names again, rebuilds the view and
 * moves to the first record. Edits go through m_buffer: Append, Insert or Edit fill it,
 * SetFieldValue coerces into it, and Post numbers AutoInc fields and checks required ones before
 * the store is written. ApplyDelta replays another table's changes here and restores the records
 * and table properties if a DataSetError is thrown.
 */
#include "dataset/ClientDataSet.h"

#include "dataset/DataPacket.h"
#include "dataset/FieldValue.h"
#include "dataset/GbkText.h"
#include "dataset/PacketFormat.h"
#include "dataset/PacketRecords.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Field names are measured in GBK-encoded bytes, not characters.
constexpr qsizetype kMaxFieldNameBytes = 255;
constexpr qsizetype kMaxFields = 0xFFFF;
constexpr int kMaxBlobWidth = 0xFFFF;

// Every check below reports failure through this one throw. Being noreturn, the code after a
// failed test can assume the condition held.
[[noreturn]] void refuse(const QString &message)
{
    throw DataSetError(message);
}

// Types with a width must lie in 1 to packetformat::maxWidth(type). Memo and Blob accept 0 to
// kMaxBlobWidth. Every other type must give 0; for example, a width of 4 on such a type is
// refused.
void checkWidth(const FieldDef &field)
{
    const QString where = QString("field '%1' (%2)").arg(field.name, FieldTypeName(field.type));
    if (FieldTypeHasWidth(field.type)) {
        const int widest = packetformat::maxWidth(field.type);
        if (field.size < 1 || field.size > widest)
            refuse(QString("%1: width %2 is outside 1 to %3").arg(where).arg(field.size).arg(widest));
    } else if (field.type == FieldType::Memo || field.type == FieldType::Blob) {
        if (field.size < 0 || field.size > kMaxBlobWidth)
            refuse(QString("%1: width %2 is outside 0 to %3").arg(where).arg(field.size).arg(kMaxBlobWidth));
    } else if (field.size != 0) {
        refuse(QString("%1 takes no width, but %2 is given").arg(where).arg(field.size));
    }
}

// Takes its argument by value so it can mark AutoInc fields read-only in the copy it returns.
QList<FieldDef> checkedFieldDefs(QList<FieldDef> fields)
{
    if (fields.isEmpty())
        refuse("a dataset needs at least one field");
    if (fields.size() > kMaxFields)
        refuse(QString("%1 fields, more than a dataset holds (%2)").arg(fields.size()).arg(kMaxFields));
    QSet<QString> names;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        FieldDef &field = fields[i];
        if (field.name.isEmpty())
            refuse(QString("field %1 has no name").arg(i + 1));
        if (!gbk::canEncode(field.name) || gbk::encodedSize(field.name) > kMaxFieldNameBytes)
            refuse(QString("field name '%1' is no GBK text of at most %2 bytes").arg(field.name).arg(kMaxFieldNameBytes));
        // Names are compared lowered because FieldIndex matches without case, so "Id" and "ID"
        // would be indistinguishable; the second one is refused.
        if (names.contains(field.name.toLower()))
            refuse(QString("field name '%1' is given twice").arg(field.name));
        names.insert(field.name.toLower());
        if (field.type == FieldType::Unknown)
            refuse(QString("field '%1' has no type").arg(field.name));
        checkWidth(field);
        if (field.type == FieldType::AutoInc)
            field.attributes |= FieldAttribute::ReadOnly;
    }
    return fields;
}

bool hasAutoIncField(const QList<FieldDef> &fields)
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef &field) { return field.type == FieldType::AutoInc; });
}

// The next AutoInc number: the packet's, and in any case above every number the records hold.
std::optional<qint32> nextAutoIncOf(const DataPacket &packet)
{
    // Without an AutoInc column, the packet's value passes through unchanged, even when it is
    // unset.
    if (!hasAutoIncField(packet.fields))
        return packet.autoIncValue;
    // Starts from the packet's number, or 1, and is raised above each valid AutoInc value. For
    // example, a packet saying 5 with a row holding 9 gives 10.
    qint64 next = packet.autoIncValue.value_or(1);
    for (const PacketRow &row : packet.rows) {
        for (qsizetype column = 0; column < packet.fields.size(); ++column) {
            if (packet.fields[column].type == FieldType::AutoInc && row.values[column].isValid())
                next = std::max(next, row.values[column].toLongLong() + 1);
        }
    }
    // The sum is taken in 64 bits so that max+1 cannot overflow; the result is clamped to the
    // qint32 maximum.
    return qint32(std::min<qint64>(next, std::numeric_limits<qint32>::max()));
}

// Builds error text such as "id=7, code=null" from key columns and values that are paired by
// position.
QString describeKey(const QList<FieldDef> &fields, const QList<int> &columns, const QVariantList &values)
{
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const FieldDef &field = fields[columns[i]];
        parts.append(field.name + "=" + (values[i].isValid() ? fieldvalue::toText(field.type, values[i]) : "null"));
    }
    return parts.join(", ");
}

}  // namespace

// ---- structure and content ----

void ClientDataSet::CreateDataSet(const QList<FieldDef> &fieldDefs)
{
    // Checked before Close, so invalid definitions throw while the dataset still holds its old
    // content.
    QList<FieldDef> fields = checkedFieldDefs(fieldDefs);
    Close();
    m_fields = std::move(fields);
    // The counter is set only when there is an AutoInc field; otherwise it stays unset and
    // completedNewRecord numbers nothing.
    if (hasAutoIncField(m_fields))
        m_table.autoIncValue = 1;
    open();
}

void ClientDataSet::Close()
{
    // Name, parameters, index names and index order survive, so open() can apply the same index to
    // new fields.
    m_fields.clear();
    m_records = {};
    m_table = {};
    m_view.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_indexColumns.clear();
    m_state = DataSetState::Inactive;
    m_buffer.clear();
}

void ClientDataSet::EmptyDataSet()
{
    requireActive();
    // A pending edit is discarded, not posted, before the store is replaced by an empty one.
    Cancel();
    m_records = {};
    rebuildView();
    First();
}

// ---- packets and files ----

QByteArray ClientDataSet::Data() const
{
    // A closed dataset gives empty bytes instead of throwing; SaveToFile requires an open one.
    if (!Active())
        return {};
    DataPacket packet = packetWithoutRows();
    packetrecords::writeData(m_records, packet);
    return packet.ToBytes();
}

// The header shared by Data and Delta: the fields and the table properties kept from the last
// packet or creation.
DataPacket ClientDataSet::packetWithoutRows() const
{
    DataPacket packet;
    packet.fields = m_fields;
    packet.primaryKey = m_table.primaryKey;
    packet.defaultOrder = m_table.defaultOrder;
    packet.lcid = m_table.lcid;
    packet.autoIncValue = m_table.autoIncValue;
    packet.otherProperties = m_table.other;
    return packet;
}

void ClientDataSet::SetData(const QByteArray &packetBytes)
{
    if (packetBytes.isEmpty()) {
        Close();
        return;
    }
    // The packet is parsed and converted before Close, so a DataPacketError leaves the current
    // content in place.
    const DataPacket packet = DataPacket::FromBytes(packetBytes);
    RecordStore records = packetrecords::read(packet);
    Close();
    m_fields = packet.fields;
    m_records = std::move(records);
    // Brace initialisation follows TableProperties' member order: primaryKey, defaultOrder, lcid,
    // other, autoIncValue. Reordering those members changes what lands where.
    m_table = {packet.primaryKey, packet.defaultOrder, packet.lcid, packet.otherProperties, nextAutoIncOf(packet)};
    open();
}

void ClientDataSet::TakeContent(ClientDataSet &&filled)
{
    // Closes first even when `filled` is inactive, so taking from a closed dataset leaves this one
    // closed too.
    Close();
    if (!filled.Active())
        return;
    m_fields = std::move(filled.m_fields);
    m_records = std::move(filled.m_records);
    m_table = std::move(filled.m_table);
    // Resets the moved-from source to a defined Inactive state.
    filled.Close();
    open();
}

// Shows new fields and records, in the order of the index set before when the new fields
// include the index's own.
void ClientDataSet::open()
{
    // The state must be Browse before First, which requires an active dataset.
    m_state = DataSetState::Browse;
    try {
        // If the new fields lack an index field, the index names are dropped and m_indexColumns
        // keeps the empty list Close left, so the view shows physical order.
        m_indexColumns = columnsOf(m_indexFieldNames);
    } catch (const DataSetError &) {
        m_indexFieldNames.clear();
    }
    rebuildView();
    First();
}

void ClientDataSet::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QString("cannot read '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // An empty file is refused as a packet error; it does not close the dataset the way empty
    // bytes passed to SetData do.
    if (bytes.isEmpty())
        throw DataPacketError(QString("'%1' is empty: no data packet").arg(path));
    try {
        SetData(bytes);
    } catch (const DataPacketError &error) {
        // Packet errors are rethrown with the path prefixed; other DataSetErrors pass through
        // unchanged.
        throw DataPacketError(QString("'%1': %2").arg(path, QString::fromStdString(error.what())));
    }
}

void ClientDataSet::SaveToFile(const QString &path) const
{
    requireActive();
    const QByteArray bytes = Data();
    QSaveFile file(path);
    // A short write or failed commit throws; a QSaveFile destroyed without commit discards its
    // temporary file, leaving the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        refuse(QString("cannot write '%1': %2").arg(path, file.errorString()));
}

// ---- fields ----

Field ClientDataSet::Fields(int index)
{
    checkFieldIndex(index);
    return Field(*this, index);
}

Field ClientDataSet::FieldByName(const QString &name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        refuse(QString("field '%1' not found").arg(name));
    return Field(*this, index);
}

std::optional<Field> ClientDataSet::FindField(const QString &name)
{
    const int index = FieldIndex(name);
    if (index < 0)
        return std::nullopt;
    return Field(*this, index);
}

int ClientDataSet::FieldIndex(const QString &name) const
{
    // A linear scan without letter case that returns the first field that matches.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant ClientDataSet::FieldValue(int index) const
{
    requireActive();
    checkFieldIndex(index);
    // While editing or inserting, reads come from the buffer, so values that are not yet posted
    // are visible.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[index];
    if (m_current < 0)
        return {};
    return m_records.at(physicalOf(m_current)).values[index];
}

void ClientDataSet::SetFieldValue(int index, const QVariant &value)
{
    requireEditing();
    checkFieldIndex(index);
    // Coercion to the field's type may throw DataSetError, and then the buffer slot keeps its old
    // value.
    m_buffer[index] = fieldvalue::coerce(m_fields[index], value);
}

// ---- moving ----

void ClientDataSet::First()
{
    requireActive();
    // Posts a pending edit first; if Post throws, the cursor does not move.
    checkBrowseMode();
    m_current = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    // Bof is set even when there are records; Eof is set only when there are none.
    m_eof = m_view.isEmpty();
}

void ClientDataSet::Last()
{
    requireActive();
    checkBrowseMode();
    // Gives -1 when the view is empty, the "no current record" value.
    m_current = m_view.size() - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
}

void ClientDataSet::Next()
{
    requireActive();
    checkBrowseMode();
    // At the last record, Next only sets Eof and the cursor stays put. Prior mirrors this with
    // Bof.
    if (m_current + 1 < m_view.size())
        moveTo(m_current + 1);
    else
        m_eof = true;
}

void ClientDataSet::Prior()
{
    requireActive();
    checkBrowseMode();
    if (m_current > 0)
        moveTo(m_current - 1);
    else
        m_bof = true;
}

void ClientDataSet::SetRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    if (!m_view.isEmpty())
        moveTo(std::clamp<qsizetype>(recNo, 1, m_view.size()) - 1);
}

void ClientDataSet::moveTo(qsizetype viewPosition)
{
    m_current = viewPosition;
    // Every actual move clears both flags.
    m_bof = m_eof = false;
}

// ---- index and locate ----

void ClientDataSet::SetIndexFieldNames(const QString &fieldNames, Qt::SortOrder order)
{
    if (Active()) {
        // Resolved before anything is stored, so an unknown name throws while the old index stays
        // in force.
        m_indexColumns = columnsOf(fieldNames);
        checkBrowseMode();
    }
    m_indexFieldNames = fieldNames;
    m_indexOrder = order;
    // A closed dataset only stores the names; open() resolves them once fields exist.
    if (!Active())
        return;
    // Remembers the current record's physical position so the cursor follows that record through
    // the re-sort.
    const std::optional<qsizetype> current = m_current < 0 ? std::nullopt : std::optional(physicalOf(m_current));
    rebuildView(current);
}

bool ClientDataSet::Locate(const QString &keyFields, const QVariantList &keyValues, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    const QList<int> columns = columnsOf(keyFields);
    // For example, "a;b" with one value, or no field names at all, is refused.
    if (columns.isEmpty() || columns.size() != keyValues.size())
        refuse(QString("Locate needs one value for each of the fields '%1', and has %2").arg(keyFields).arg(keyValues.size()));
    QVariantList keys;
    try {
        for (qsizetype i = 0; i < columns.size(); ++i)
            keys.append(fieldvalue::coerce(m_fields[columns[i]], keyValues[i]));
    } catch (const DataSetError &) {
        return false;  // a value the field cannot hold is in no record
    }
    const Qt::CaseSensitivity sensitivity = options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool prefix = options.testFlag(LocateOption::PartialKey);
    // Scans in view order, so the first match in index order wins.
    for (qsizetype position = 0; position < m_view.size(); ++position) {
        const QVariantList &values = m_records.at(m_view[position]).values;
        // The mutable i advances in step with the columns, pairing keys[i] with columns[i]; all_of
        // stops at the first mismatch.
        const bool found = std::all_of(columns.begin(), columns.end(), [&, i = 0](int column) mutable {
            return fieldvalue::matches(m_fields[column].type, values[column], keys[i++], sensitivity, prefix);
        });
        if (found) {
            moveTo(position);
            return true;
        }
    }
    return false;
}

// ---- editing ----

void ClientDataSet::Append()
{
    requireActive();
    checkBrowseMode();
    beginNewRecord(m_records.size());
}

void ClientDataSet::Insert()
{
    requireActive();
    checkBrowseMode();
    // Without a current record, Insert places the record at the end like Append. With an index,
    // the sort still decides where it shows.
    beginNewRecord(m_current < 0 ? m_records.size() : physicalOf(m_current));
}

void ClientDataSet::Edit()
{
    requireActive();
    // In Edit or Insert this is a no-op and the buffer is kept.
    if (m_state != DataSetState::Browse)
        return;
    if (m_current < 0)
        refuse("there is no record to edit");
    m_buffer = m_records.at(physicalOf(m_current)).values;
    m_state = DataSetState::Edit;
}

void ClientDataSet::Post()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        // completedNewRecord may throw before the state changes, leaving the dataset in Insert
        // with its buffer for the caller to fix or cancel.
        const QVariantList values = completedNewRecord();
        m_state = DataSetState::Browse;
        // Computed before the insert shifts the store's size.
        const bool appended = m_insertAt == m_records.size();
        m_records.insert(m_insertAt, values);
        // A record inserted mid-store shifts later physical positions, and an index may place it
        // anywhere, so both cases rebuild the view and follow the new record.
        if (appended && m_indexColumns.isEmpty()) {
            m_view.append(m_insertAt);  // the common case of loading rows stays linear
            moveTo(m_view.size() - 1);
        } else {
            rebuildView(m_insertAt);
        }
    } else if (m_state == DataSetState::Edit) {
        const qsizetype physical = physicalOf(m_current);
        const QVariantList values = completedNewRecord();
        m_state = DataSetState::Browse;
        // Identical values skip modify, so an Edit that changes nothing is not logged as a change.
        if (values != m_records.at(physical).values) {
            m_records.modify(physical, values);
            // Without an index, changed values cannot change the order, so the view is kept.
            if (!m_indexColumns.isEmpty())
                rebuildView(physical);
        }
    }
    m_buffer.clear();
}

void ClientDataSet::Cancel()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        m_state = DataSetState::Browse;
    m_buffer.clear();
}

void ClientDataSet::Delete()
{
    requireActive();
    // Deleting a record still being inserted only discards it; the store is not touched.
    const bool inserting = m_state == DataSetState::Insert;
    Cancel();
    if (inserting)
        return;
    if (m_current < 0)
        refuse("there is no record to delete");
    // The cursor stays at the same view position, which is now the next record. Deleting position
    // 4 of 5 moves it to the new last position, 3.
    const qsizetype position = m_current;
    m_records.remove(physicalOf(m_current));
    rebuildView();
    if (!m_view.isEmpty())
        moveTo(std::min(position, m_view.size() - 1));
}

void ClientDataSet::AppendRecord(const QVariantList &values)
{
    // More values than fields is refused; fewer values leave the remaining fields null.
    if (values.size() > FieldCount())
        refuse(QString("%1 values for %2 fields").arg(values.size()).arg(FieldCount()));
    Append();
    try {
        for (qsizetype i = 0; i < values.size(); ++i)
            SetFieldValue(int(i), values[i]);
        Post();
    } catch (const DataSetError &) {
        // The half-filled record is dropped before rethrowing, so the dataset returns to Browse.
        Cancel();
        throw;
    }
}

void ClientDataSet::beginNewRecord(qsizetype physicalPosition)
{
    // Starts with one null (invalid) value per field.
    m_buffer = QVariantList(m_fields.size());
    m_insertAt = physicalPosition;
    m_state = DataSetState::Insert;
}

// The buffer with AutoInc numbers given and required fields checked.
QVariantList ClientDataSet::completedNewRecord()
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldDef &field = m_fields[i];
        // Numbers only when the table has a counter.
        if (field.type == FieldType::AutoInc && m_table.autoIncValue)
            numberAutoInc(m_buffer[i]);
        // Runs after numbering, so an empty required AutoInc field gets its number before the
        // check.
        if (field.attributes.testFlag(FieldAttribute::Required) && !m_buffer[i].isValid())
            refuse(QString("field '%1' needs a value").arg(field.name));
    }
    return m_buffer;
}

// A new record's empty AutoInc field takes the next number; numbers given keep the next one
// above them.
void ClientDataSet::numberAutoInc(QVariant &value)
{
    // A reference, so numbering updates the table's counter directly.
    qint32 &next = *m_table.autoIncValue;
    if (!value.isValid() && m_state == DataSetState::Insert) {
        // Refusing at the maximum keeps next++ from overflowing.
        if (next == std::numeric_limits<qint32>::max())
            refuse("the AutoInc numbers are used up");
        // For example, with next at 7 the field takes 7 and next becomes 8.
        value = next++;
    } else if (value.isValid() && value.toInt() >= next) {
        // This applies in Edit too: setting 20 while next is 8 raises next to 21, clamped at the
        // qint32 maximum.
        next = qint32(std::min<qint64>(qint64(value.toInt()) + 1, std::numeric_limits<qint32>::max()));
    }
}

// ---- change log ----

QByteArray ClientDataSet::Delta() const
{
    if (!Active())
        return {};
    DataPacket packet = packetWithoutRows();
    // Same header as Data; writeDelta writes only the pending changes from the store.
    packetrecords::writeDelta(m_records, packet);
    return packet.ToBytes();
}

void ClientDataSet::MergeChangeLog()
{
    requireActive();
    checkBrowseMode();
    m_records.mergeChanges();
    // The view is rebuilt from the store afterwards; rebuildView clamps the cursor.
    rebuildView();
}

void ClientDataSet::CancelUpdates()
{
    requireActive();
    // Discards a pending edit without posting it, unlike the moving methods.
    Cancel();
    m_records.cancelChanges();
    rebuildView();
    First();
}

void ClientDataSet::ApplyDelta(const QByteArray &delta, const QString &keyFields)
{
    requireActive();
    checkBrowseMode();
    const DataPacket packet = DataPacket::FromBytes(delta);
    const RecordStore changes = packetrecords::read(packet);
    QList<int> tableColumnOf;
    // Maps each delta column to the table column of the same name. tableColumnOf[i] is the table
    // column for delta column i, and an unknown field throws before any change.
    for (const FieldDef &field : packet.fields) {
        const int column = FieldIndex(field.name);
        if (column < 0)
            refuse(QString("the delta's field '%1' is no field of this table").arg(field.name));
        tableColumnOf.append(column);
    }
    // These indices count delta columns, not table columns.
    const QList<int> keyColumns = deltaKeyColumns(keyFields, packet.fields, packet.primaryKey);
    // Copies kept so a failure part-way can restore the records and the AutoInc counter.
    const RecordStore recordsBefore = m_records;
    const TableProperties tableBefore = m_table;
    try {
        for (const qsizetype position : changes.changesInOrder())
            applyChange(changes.at(position), tableColumnOf, keyColumns);
    } catch (const DataSetError &) {
        // Cancel leaves the Insert state applyChange may have entered.
        Cancel();
        m_records = recordsBefore;
        m_table = tableBefore;
        rebuildView();
        throw;
    }
    rebuildView();
    First();
}

// Key columns of the delta: those named, else the primary key of the table or of the delta,
// else all of them.
QList<int> ClientDataSet::deltaKeyColumns(const QString &keyFields, const QList<FieldDef> &deltaFields, const QList<int> &deltaPrimaryKey) const
{
    QStringList names;
    if (!keyFields.isEmpty()) {
        // Names are trimmed later, so "id; code" means id and code.
        names = keyFields.split(';', Qt::SkipEmptyParts);
    } else if (!m_table.primaryKey.isEmpty()) {
        // The table's primary key is held as table columns; it is translated by name into delta
        // columns below.
        for (const int column : m_table.primaryKey)
            names.append(m_fields[column].name);
    } else if (!deltaPrimaryKey.isEmpty()) {
        return deltaPrimaryKey;
    } else {
        QList<int> all;
        for (qsizetype column = 0; column < deltaFields.size(); ++column)
            all.append(int(column));
        return all;
    }
    QList<int> columns;
    for (const QString &name : names) {
        const auto found = std::find_if(deltaFields.begin(), deltaFields.end(), [&](const FieldDef &field) {
            return field.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (found == deltaFields.end())
            refuse(QString("the delta has no key field '%1'").arg(name.trimmed()));
        columns.append(int(found - deltaFields.begin()));
    }
    return columns;
}

void ClientDataSet::applyChange(const Record &change, const QList<int> &tableColumnOf, const QList<int> &keyColumns)
{
    if (change.state == RecordState::Inserted) {
        // Sets the state directly so SetFieldValue's editing check passes. The caller has already
        // posted, so nothing pending is lost.
        m_buffer = QVariantList(m_fields.size());
        m_state = DataSetState::Insert;
        for (qsizetype column = 0; column < tableColumnOf.size(); ++column) {
            // AutoInc values are skipped so completedNewRecord gives this table's next numbers.
            if (m_fields[tableColumnOf[column]].type != FieldType::AutoInc)
                SetFieldValue(tableColumnOf[column], change.values[column]);
        }
        const QVariantList values = completedNewRecord();
        Cancel();
        // Appended physically without a view rebuild; ApplyDelta rebuilds once at the end.
        m_records.insert(m_records.size(), values);
        return;
    }
    QList<int> columns;
    QVariantList keys;
    for (const int column : keyColumns) {
        columns.append(tableColumnOf[column]);
        // The record is found by the delta's original key values, coerced to this table's field
        // types.
        keys.append(fieldvalue::coerce(m_fields[tableColumnOf[column]], change.original[column]));
    }
    const auto physical = findRecord(columns, keys);
    if (!physical)
        refuse(QString("no record of the table holds %1, which the delta %2").arg(describeKey(m_fields, columns, keys), change.state == RecordState::Deleted ? "deletes" : "modifies"));
    if (change.state == RecordState::Deleted) {
        m_records.remove(*physical);
        return;
    }
    QVariantList values = m_records.at(*physical).values;
    for (qsizetype column = 0; column < tableColumnOf.size(); ++column) {
        // Only columns the delta changed overwrite this table's values. If the delta changed only
        // `price`, a table row whose other fields differ from the delta's originals keeps them.
        if (change.values[column] != change.original[column])
            values[tableColumnOf[column]] = fieldvalue::coerce(m_fields[tableColumnOf[column]], change.values[column]);
    }
    m_records.modify(*physical, values);
}

std::optional<qsizetype> ClientDataSet::findRecord(const QList<int> &columns, const QVariantList &values) const
{
    for (qsizetype physical = 0; physical < m_records.size(); ++physical) {
        const Record &record = m_records.at(physical);
        // Records marked Deleted are skipped, so a delta cannot match a record already deleted
        // here.
        if (record.state == RecordState::Deleted)
            continue;
        bool found = true;
        for (qsizetype i = 0; i < columns.size() && found; ++i)
            found = fieldvalue::matches(m_fields[columns[i]].type, record.values[columns[i]], values[i], Qt::CaseSensitive, false);
        if (found)
            return physical;
    }
    return std::nullopt;
}

// ---- helpers ----

void ClientDataSet::requireActive() const
{
    if (!Active())
        refuse("the dataset is not open");
}

void ClientDataSet::checkFieldIndex(int index) const
{
    if (index < 0 || index >= FieldCount())
        refuse(QString("field number %1 does not exist: the dataset has %2 fields").arg(index).arg(FieldCount()));
}

void ClientDataSet::requireEditing() const
{
    requireActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        refuse("the dataset is not editing a record: call Edit, Append or Insert first");
}

void ClientDataSet::checkBrowseMode()
{
    // Post's errors propagate, so the caller's move or re-index does not happen.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Post();
}

QList<int> ClientDataSet::columnsOf(const QString &fieldNames) const
{
    QList<int> columns;
    // Separated by ';', empty parts skipped and names trimmed: "dt; pid" gives two columns, and an
    // empty string gives none, which means physical order.
    for (const QString &name : fieldNames.split(';', Qt::SkipEmptyParts)) {
        const int column = FieldIndex(name.trimmed());
        if (column < 0)
            refuse(QString("field '%1' not found").arg(name.trimmed()));
        columns.append(column);
    }
    return columns;
}

void ClientDataSet::rebuildView(std::optional<qsizetype> followPhysical)
{
    m_view.clear();
    m_view.reserve(m_records.size());
    // Only records not in the Deleted state are shown.
    for (qsizetype physical = 0; physical < m_records.size(); ++physical) {
        if (m_records.at(physical).state != RecordState::Deleted)
            m_view.append(physical);
    }
    if (!m_indexColumns.isEmpty()) {
        // For descending order, each comparison's sign is flipped; stable_sort keeps physical
        // order among equal keys in both directions.
        const int direction = m_indexOrder == Qt::AscendingOrder ? 1 : -1;
        std::stable_sort(m_view.begin(), m_view.end(), [this, direction](qsizetype left, qsizetype right) {
            const QVariantList &a = m_records.at(left).values;
            const QVariantList &b = m_records.at(right).values;
            for (const int column : m_indexColumns) {
                const int order = fieldvalue::compare(m_fields[column].type, a[column], b[column], Qt::CaseSensitive);
                if (order != 0)
                    return order * direction < 0;
            }
            // Equal on every index column: neither comes first, which keeps stability.
            return false;
        });
    }
    // Follows the given record if it is still shown; otherwise the old position is kept, subject
    // to the clamping below.
    if (followPhysical) {
        const qsizetype found = m_view.indexOf(*followPhysical);
        if (found >= 0)
            m_current = found;
    }
    // Clamps to the last position, or to -1 when the view is empty.
    m_current = std::min(m_current, m_view.size() - 1);
    if (m_current < 0 && !m_view.isEmpty())
        m_current = 0;
    // The flags are changed only for an empty view; otherwise they keep their earlier values.
    if (m_view.isEmpty())
        m_bof = m_eof = true;
}
