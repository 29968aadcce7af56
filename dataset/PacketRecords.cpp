/*
 * Converts between the rows of a packet and the records of a RecordStore. Reading builds a
 * RowHistory that links each row to its earlier and later versions, from the change log or, when
 * there is none, from row adjacency. It then walks each chain from its first version to its last,
 * giving one record per chain, with "not changed" cells filled from the version before. writeData
 * writes every record, with each modification as an original row and a modified row, and appends a
 * change log sorted by the records' change order. writeDelta writes only the changed records, in
 * the store's change order, and no log.
 */
#include "dataset/PacketRecords.h"

using namespace rowstatus;

namespace packetrecords {
namespace {

// Status bits that make a row something other than a current version, so a modified row carrying
// any of them never starts a new version in linkDeltaRows.
constexpr quint8 kNotCurrent = kOriginal | kDeleted | kUnused;

// Which row is a later version of which: from the change log, or in a delta from the rule
// that a modified row follows its original.
class RowHistory {
public:
    // All three lists have one slot per row: -1 means no link, and a change order of 0 means the
    // log does not order the row.
    explicit RowHistory(const DataPacket &packet)
        : m_packet(packet)
        , m_next(packet.rows.size(), -1)
        , m_previous(packet.rows.size(), -1)
        , m_changeOrder(packet.rows.size(), 0)
    {
        // Without a change log, versions can only be inferred from row order, which is how
        // writeDelta lays them out.
        if (packet.changeLog.isEmpty())
            linkDeltaRows();
        else
            linkChangeLog();
    }

    // A chain starts at every row without an earlier version. Rows in a loop all have an earlier
    // version, so no chain reaches them, and the first one left unvisited is reported.
    RecordStore records() const
    {
        RecordStore store;
        QList<bool> visited(m_packet.rows.size(), false);
        for (qsizetype row = 0; row < m_packet.rows.size(); ++row) {
            if (m_previous[row] < 0)
                addChain(row, store, visited);
        }
        const qsizetype lost = visited.indexOf(false);
        if (lost >= 0)
            fail(lost, "its versions form a loop");
        return store;
    }

private:
    void linkChangeLog()
    {
        // Log rows are 1-based and previousRow 0 means none. Only the first entry naming a row
        // sets its order (log index plus one), so order 1 is the earliest change.
        for (qsizetype i = 0; i < m_packet.changeLog.size(); ++i) {
            const ChangeLogEntry &entry = m_packet.changeLog[i];
            const qsizetype row = entry.row - 1;
            if (m_changeOrder[row] == 0)
                m_changeOrder[row] = quint64(i) + 1;
            if (entry.previousRow != 0)
                link(entry.previousRow - 1, row);
        }
    }

    // Each row's order is its position plus one. A current modified row joins only an immediately
    // preceding original row that has no later version yet. With rows [original, modified,
    // modified], row 1 links to row 0, but row 2 stays unlinked and then fails in addChain as
    // modified without an original.
    void linkDeltaRows()
    {
        const QList<PacketRow> &rows = m_packet.rows;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            m_changeOrder[row] = quint64(row) + 1;
            const bool isModification = (rows[row].status & kModified) && !(rows[row].status & kNotCurrent);
            if (isModification && row > 0 && (rows[row - 1].status & kOriginal) && m_next[row - 1] < 0)
                link(row - 1, row);
        }
    }

    // Repeating the same link is accepted; a self link, or a second and different earlier or later
    // version, throws.
    void link(qsizetype previous, qsizetype row)
    {
        if (previous == row)
            fail(row, "the change log names it as its own earlier version");
        if (m_previous[row] >= 0 && m_previous[row] != previous)
            fail(row, "the change log gives it two earlier versions");
        if (m_next[previous] >= 0 && m_next[previous] != row)
            fail(previous, "the change log gives it two later versions");
        m_previous[row] = previous;
        m_next[previous] = row;
    }

    // Every row left behind in the walk must be marked original. The values accumulate, so
    // unchanged cells come from the version just before.
    void addChain(qsizetype first, RecordStore &store, QList<bool> &visited) const
    {
        QVariantList firstValues = resolvedValues(first, {});
        QVariantList values = firstValues;
        qsizetype last = first;
        quint64 changeOrder = m_changeOrder[first];
        visited[first] = true;
        while (m_next[last] >= 0) {
            if (!(m_packet.rows[last].status & kOriginal))
                fail(last, QString("row %1 is a later version of it, but it is not marked as superseded").arg(m_next[last] + 1));
            last = m_next[last];
            if (visited[last])
                fail(last, "its versions form a loop");
            visited[last] = true;
            values = resolvedValues(last, values);
            // The chain takes the smallest non-zero order among its rows: first 0, then 5, then 3
            // gives 5 and then 3.
            if (changeOrder == 0 || (m_changeOrder[last] != 0 && m_changeOrder[last] < changeOrder))
                changeOrder = m_changeOrder[last];
        }
        // The final version's status decides the record. An unused row drops the chain, and a row
        // inserted and later deleted leaves nothing.
        const quint8 status = m_packet.rows[last].status;
        if (status & kUnused)
            return;
        if ((status & kOriginal) && !(status & kDeleted))
            fail(last, "it is marked as an earlier version, but no later version follows it");
        const bool inserted = m_packet.rows[first].status & kInserted;
        if (status & kDeleted) {
            if (!inserted)
                store.appendLoaded(changed(firstValues, firstValues, RecordState::Deleted, changeOrder, first));
            return;
        }
        if (inserted)
            store.appendLoaded(changed(values, {}, RecordState::Inserted, changeOrder, first));
        else if (last != first)
            store.appendLoaded(changed(values, firstValues, RecordState::Modified, changeOrder, first));
        else if (status & kModified)
            fail(last, "it is marked modified, but no original version precedes it");
        else
            store.appendLoaded(Record{values, {}, RecordState::Unchanged, 0});
    }

    // Changes the log does not order come after the ones it does, in row order.
    Record changed(QVariantList values, QVariantList original, RecordState state, quint64 changeOrder, qsizetype row) const
    {
        // Unordered changes are placed after every log index, in row order. With 4 rows, 2 log
        // entries and row 1, the order is 4+2+1+1 = 8.
        if (changeOrder == 0)
            changeOrder = quint64(m_packet.rows.size() + m_packet.changeLog.size() + row) + 1;
        return Record{std::move(values), std::move(original), state, changeOrder};
    }

    // Cells flagged "not changed" copy the previous version's value. A first version, called with
    // an empty previous list, must not have such flags.
    QVariantList resolvedValues(qsizetype row, const QVariantList &previous) const
    {
        const PacketRow &packetRow = m_packet.rows[row];
        if (packetRow.unchanged.isEmpty())
            return packetRow.values;
        if (previous.isEmpty())
            fail(row, "it marks columns as not changed, but it is no later version of another row");
        QVariantList values = packetRow.values;
        for (qsizetype column = 0; column < values.size(); ++column) {
            if (packetRow.isUnchanged(int(column)))
                values[column] = previous[column];
        }
        return values;
    }

    [[noreturn]] static void fail(qsizetype row, const QString &message)
    {
        // Rows are 0-based here and 1-based in the message.
        throw DataPacketError(QString("data packet, row %1: %2").arg(row + 1).arg(message));
    }

    // A reference, so a RowHistory must not outlive its packet; read uses it only as a temporary.
    const DataPacket &m_packet;
    QList<qsizetype> m_next;
    QList<qsizetype> m_previous;
    QList<quint64> m_changeOrder;
};

// Pairs a log entry with its record's change order so that the log can be sorted.
struct ChangeAt {
    quint64 order;
    ChangeLogEntry entry;
};

// One bit per column, set where the value equals the original. It is meant for Modified records,
// whose original holds the loaded values.
QBitArray unchangedColumns(const Record &record)
{
    QBitArray unchanged(int(record.values.size()));
    for (qsizetype column = 0; column < record.values.size(); ++column)
        unchanged.setBit(int(column), record.values[column] == record.original[column]);
    return unchanged;
}

}  // namespace

RecordStore read(const DataPacket &packet)
{
    return RowHistory(packet).records();
}

void writeData(const RecordStore &store, DataPacket &packet)
{
    QList<ChangeAt> changes;
    for (const Record &record : store.records()) {
        // The 1-based number the next appended row will have, which is what log entries name.
        const auto rowNumber = quint32(packet.rows.size() + 1);
        switch (record.state) {
        case RecordState::Unchanged:
            packet.rows.append(PacketRow{kUnmodified, record.values, {}});
            break;
        case RecordState::Inserted:
            packet.rows.append(PacketRow{kInserted, record.values, {}});
            changes.append(ChangeAt{record.changeOrder, ChangeLogEntry{rowNumber, 0, kInserted}});
            break;
        case RecordState::Modified:
            // The original row comes first and the modified row follows, so the log entry names
            // row rowNumber+1 with rowNumber as its earlier version.
            packet.rows.append(PacketRow{kOriginal, record.original, {}});
            packet.rows.append(PacketRow{kModified, record.values, {}});
            changes.append(ChangeAt{record.changeOrder, ChangeLogEntry{rowNumber + 1, rowNumber, kModified}});
            break;
        case RecordState::Deleted:
            packet.rows.append(PacketRow{kDeleted, record.original, {}});
            changes.append(ChangeAt{record.changeOrder, ChangeLogEntry{rowNumber, 0, kDeleted}});
            break;
        }
    }
    // A stable sort, so changes with equal orders keep store order. Example: [Unchanged, Modified
    // with order 2, Inserted with order 1] gives rows unmodified, original, modified, inserted and
    // the log (4,0,inserted), (3,2,modified).
    std::stable_sort(changes.begin(), changes.end(), [](const ChangeAt &left, const ChangeAt &right) { return left.order < right.order; });
    for (const ChangeAt &change : changes)
        packet.changeLog.append(change.entry);
}

// No change log is written, so read links each modification by adjacency, which holds because the
// original row always comes right before its modified row.
void writeDelta(const RecordStore &store, DataPacket &packet)
{
    packet.isDelta = true;
    for (const qsizetype position : store.changesInOrder()) {
        const Record &record = store.at(position);
        switch (record.state) {
        case RecordState::Inserted:
            packet.rows.append(PacketRow{kInserted, record.values, {}});
            break;
        case RecordState::Deleted:
            packet.rows.append(PacketRow{kDeleted, record.original, {}});
            break;
        case RecordState::Modified:
            packet.rows.append(PacketRow{kOriginal, record.original, {}});
            // The bits mark the columns equal to the original, which read restores from the
            // original row.
            packet.rows.append(PacketRow{kModified, record.values, unchangedColumns(record)});
            break;
        case RecordState::Unchanged:
            break;
        }
    }
}

}  // namespace packetrecords
