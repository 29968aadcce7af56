#pragma once
// The changes a client sends as a delta packet, one entry per changed record: an insert with
// its values, a delete with the original values, or a modification with the original values
// and the columns it changed.

#include "dataset/DataPacket.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct DeltaChange {
    enum class Kind { Insert, Modify, Delete };

    Kind kind = Kind::Insert;
    QVariantList original;  // Modify and Delete
    QVariantList values;    // Insert: all values; Modify: the new ones where `changed`
    QList<bool> changed;    // Modify: per column
};

class DeltaChanges {
public:
    // Throws SandboxError for bytes that are no delta, or rows in an order no delta has.
    static DeltaChanges FromBytes(const QByteArray &bytes);

    const QList<DeltaChange> &changes() const { return m_changes; }
    // The column of that name (letter case ignored), or nullopt.
    std::optional<int> column(const QString &name) const;
    QString columnName(int column) const { return m_fields[column].name; }
    int columnCount() const { return int(m_fields.size()); }

    // The value of a column in a change: the new one where it changed, else the original.
    QVariant valueOf(const DeltaChange &change, const QString &name) const;

private:
    QList<FieldDef> m_fields;
    QList<DeltaChange> m_changes;
};
