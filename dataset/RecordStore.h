#pragma once
// The records of a client dataset in their physical order, with the change log: which records
// were inserted, modified or deleted since the data was loaded or the changes were merged, what
// they held before, and in which order the changes came.

#include <QList>
#include <QVariant>

enum class RecordState : quint8 { Unchanged, Inserted, Modified, Deleted };

struct Record {
    QVariantList values;
    // The values as loaded: kept for Modified and Deleted records, empty for the others.
    QVariantList original;
    RecordState state = RecordState::Unchanged;
    quint64 changeOrder = 0;  // when the record entered the change log; 0 when unchanged
};

class RecordStore {
public:
    qsizetype size() const { return m_records.size(); }
    const Record &at(qsizetype position) const { return m_records[position]; }
    const QList<Record> &records() const { return m_records; }

    // A record as a packet holds it; `record.changeOrder` places it among the changes.
    void appendLoaded(Record record);

    void insert(qsizetype position, QVariantList values);
    void modify(qsizetype position, QVariantList values);
    // An inserted record goes at once; any other stays, marked deleted, until the changes are
    // merged. Returns whether the record is still in the store.
    bool remove(qsizetype position);

    // Records with a pending change, counted once each.
    int changeCount() const;
    // The positions of the changed records in the order they were first changed.
    QList<qsizetype> changesInOrder() const;
    void mergeChanges();
    void cancelChanges();

private:
    QList<Record> m_records;
    quint64 m_nextChange = 1;
};
