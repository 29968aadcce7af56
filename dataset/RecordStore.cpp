/*
 * Keeps records in physical order and stamps each one with a rising change order the first time it
 * changes. m_nextChange hands out the orders, and merging or cancelling returns every record to
 * Unchanged and restarts the count at 1.
 */
#include "dataset/RecordStore.h"

#include <algorithm>

void RecordStore::appendLoaded(Record record)
{
    // Keeps the counter past every loaded order, so later edits sort after loaded changes: a
    // loaded order of 7 makes the next one 8.
    m_nextChange = std::max(m_nextChange, record.changeOrder + 1);
    m_records.append(std::move(record));
}

void RecordStore::insert(qsizetype position, QVariantList values)
{
    m_records.insert(position, Record{std::move(values), {}, RecordState::Inserted, m_nextChange++});
}

void RecordStore::modify(qsizetype position, QVariantList values)
{
    Record &record = m_records[position];
    // Only the first change to an unchanged record saves the original and takes an order; editing
    // an inserted or modified record keeps both.
    if (record.state == RecordState::Unchanged) {
        record.original = record.values;
        record.state = RecordState::Modified;
        record.changeOrder = m_nextChange++;
    }
    record.values = std::move(values);
}

bool RecordStore::remove(qsizetype position)
{
    // An inserted record is removed outright and the call returns false. Otherwise the values
    // revert to the original, so a deleted record shows the loaded values.
    Record &record = m_records[position];
    switch (record.state) {
    case RecordState::Inserted:
        m_records.removeAt(position);
        return false;
    case RecordState::Unchanged:
        record.original = record.values;
        record.changeOrder = m_nextChange++;
        break;
    case RecordState::Modified:
    case RecordState::Deleted:
        break;
    }
    record.values = record.original;
    record.state = RecordState::Deleted;
    return true;
}

int RecordStore::changeCount() const
{
    return int(std::count_if(m_records.begin(), m_records.end(),
                             [](const Record &record) { return record.state != RecordState::Unchanged; }));
}

QList<qsizetype> RecordStore::changesInOrder() const
{
    QList<qsizetype> changed;
    for (qsizetype position = 0; position < m_records.size(); ++position) {
        if (m_records[position].state != RecordState::Unchanged)
            changed.append(position);
    }
    // Stable, so records with equal orders keep their positions.
    std::stable_sort(changed.begin(), changed.end(), [this](qsizetype left, qsizetype right) {
        return m_records[left].changeOrder < m_records[right].changeOrder;
    });
    return changed;
}

void RecordStore::mergeChanges()
{
    // Deleted records go, and the rest keep their current values as unchanged records.
    m_records.removeIf([](const Record &record) { return record.state == RecordState::Deleted; });
    for (Record &record : m_records)
        record = Record{std::move(record.values), {}, RecordState::Unchanged, 0};
    m_nextChange = 1;
}

void RecordStore::cancelChanges()
{
    // Inserted records go, and modified or deleted records get back their original values.
    m_records.removeIf([](const Record &record) { return record.state == RecordState::Inserted; });
    for (Record &record : m_records) {
        if (record.state != RecordState::Unchanged)
            record = Record{std::move(record.original), {}, RecordState::Unchanged, 0};
    }
    m_nextChange = 1;
}
