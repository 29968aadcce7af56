#pragma once
// A client dataset: an in-memory table of named, typed fields with a current record, an
// optional sort index, a parameter collection for numbered queries, and a change log of the
// records inserted, modified and deleted since the data was loaded. The whole table travels
// and is saved as a data packet (Data, SaveToFile); the change log alone as a delta (Delta).
//
// Field names compare without letter case. Moving to another record posts a record being
// edited, as the platform's datasets do. A field's read-only attribute travels with the packets
// but does not stop writes; AutoInc fields number new records themselves. Errors throw
// DataSetError (DataPacketError for packets). One thread at a time uses a dataset.

#include "dataset/DataPacket.h"
#include "dataset/DataSetError.h"
#include "dataset/Field.h"
#include "dataset/FieldDef.h"
#include "dataset/Params.h"
#include "dataset/RecordStore.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

enum class LocateOption {
    CaseInsensitive = 0x1,
    PartialKey = 0x2,  // text fields match values that begin with the key
};
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

class ClientDataSet {
public:
    enum class DataSetState { Inactive, Browse, Edit, Insert };

    // ---- structure and content ----
    // Opens an empty table of these fields. AutoInc fields are made read-only.
    void CreateDataSet(const QList<FieldDef> &fieldDefs);
    const QList<FieldDef> &FieldDefs() const { return m_fields; }
    bool Active() const { return m_state != DataSetState::Inactive; }
    // Drops fields, records and changes; the parameters stay.
    void Close();
    // Drops every record and every change; the fields stay.
    void EmptyDataSet();

    // ---- packets and files ----
    // The whole table with its pending changes; empty when the dataset is closed.
    QByteArray Data() const;
    // Replaces fields, records and changes with those of `packet`; an empty one closes the
    // dataset. On an error the dataset is left as it was.
    void SetData(const QByteArray &packet);
    // Replaces fields, records and changes with those of `filled`, which was filled elsewhere (a
    // worker reads a table without holding up the thread that shows it); the name, parameters
    // and index stay this dataset's. `filled` is left closed.
    void TakeContent(ClientDataSet &&filled);
    void LoadFromFile(const QString &path);
    // Written whole or not at all.
    void SaveToFile(const QString &path) const;

    // ---- fields of the current record ----
    int FieldCount() const { return int(m_fields.size()); }
    Field Fields(int index);
    Field FieldByName(const QString &name);
    std::optional<Field> FindField(const QString &name);
    int FieldIndex(const QString &name) const;  // -1 when there is none
    // The value of field `index` (from 0); null when there is no current record.
    QVariant FieldValue(int index) const;
    void SetFieldValue(int index, const QVariant &value);

    // ---- moving ----
    void First();
    void Last();
    void Next();
    void Prior();
    // Eof after Last, or Next on the last record; Bof after First, or Prior on the first.
    // Both when there is no record.
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const { return int(m_current) + 1; }  // 1-based in index order; 0 when empty
    void SetRecNo(int recNo);                         // clamped to the records there are
    int RecordCount() const { return int(m_view.size()); }
    bool IsEmpty() const { return m_view.isEmpty(); }

    // ---- index ----
    // Orders the records by these fields ("ord", or "dt;pid"), keeping the order records
    // already had where the fields are equal; null values come first. Empty: physical order.
    // The index stays for new data that has its fields.
    void SetIndexFieldNames(const QString &fieldNames, Qt::SortOrder order = Qt::AscendingOrder);
    QString IndexFieldNames() const { return m_indexFieldNames; }

    // Moves to the first record in index order whose fields (separated by ';') hold the values.
    // A value the field cannot hold matches nothing. False, without moving, when none does.
    bool Locate(const QString &keyFields, const QVariantList &keyValues, LocateOptions options = {});

    // ---- editing ----
    DataSetState State() const { return m_state; }
    void Append();  // a new record, placed at the end of the physical order
    void Insert();  // a new record, placed before the current one
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values);

    // ---- change log ----
    // The records with a pending change (inserted, modified or deleted), each counted once.
    int ChangeCount() const { return m_records.changeCount(); }
    QByteArray Delta() const;
    void MergeChangeLog();
    void CancelUpdates();

    // The other end of a delta: applies its inserts, modifications and deletes to this table as
    // pending changes, all or none. Records are found by `keyFields` (';'-separated), else by
    // the table's or the delta's primary key, else by every original value of the delta.
    // AutoInc fields of inserted records take this table's next numbers.
    void ApplyDelta(const QByteArray &delta, const QString &keyFields = {});

    // The name logs and messages use for the dataset ("CDSBill").
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    ::Params &Params() { return m_params; }
    const ::Params &Params() const { return m_params; }

private:
    // What a packet said of the table that the records do not hold.
    struct TableProperties {
        QList<int> primaryKey;
        QList<int> defaultOrder;
        std::optional<qint32> lcid;
        QList<PacketProperty> other;
        std::optional<qint32> autoIncValue;  // the next AutoInc number
    };

    void open();
    DataPacket packetWithoutRows() const;
    void requireActive() const;
    void requireEditing() const;
    void checkFieldIndex(int index) const;
    void checkBrowseMode();
    void beginNewRecord(qsizetype physicalPosition);
    QVariantList completedNewRecord();
    void numberAutoInc(QVariant &value);
    qsizetype physicalOf(qsizetype viewPosition) const { return m_view[viewPosition]; }
    void rebuildView(std::optional<qsizetype> followPhysical = std::nullopt);
    QList<int> columnsOf(const QString &fieldNames) const;
    std::optional<qsizetype> findRecord(const QList<int> &columns, const QVariantList &values) const;
    QList<int> deltaKeyColumns(const QString &keyFields, const QList<FieldDef> &deltaFields, const QList<int> &deltaPrimaryKey) const;
    void applyChange(const Record &change, const QList<int> &tableColumnOf, const QList<int> &keyColumns);
    void moveTo(qsizetype viewPosition);

    QList<FieldDef> m_fields;
    RecordStore m_records;
    TableProperties m_table;
    ::Params m_params;
    QString m_name;

    QList<qsizetype> m_view;  // physical positions of the records shown, in index order
    qsizetype m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    QString m_indexFieldNames;
    QList<int> m_indexColumns;
    Qt::SortOrder m_indexOrder = Qt::AscendingOrder;

    DataSetState m_state = DataSetState::Inactive;
    QVariantList m_buffer;               // the record being edited or inserted
    qsizetype m_insertAt = 0;            // where an inserted record goes
};
