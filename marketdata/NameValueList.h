#pragma once
// Name and value pairs in the order they were added, found by name without regard to case; the
// first pair of a name is the one found. The tick store's two maps. Not locked: its owner's
// lock guards it.

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>

class NameValueList {
public:
    void Add(const QString &name, const QString &value);
    // Sets the value of the pair named `name` (UTF-8); false when there is none.
    bool SetValue(QByteArrayView name, QByteArrayView value);
    std::optional<QString> Value(const QString &name) const;
    // One line per pair: name, "=", value, each line ended by "\n".
    QString Text() const;
    int Count() const { return int(m_pairs.size()); }
    void Clear();

private:
    struct Pair {
        QString name;
        QString value;
    };

    std::optional<qsizetype> find(QByteArrayView name) const;

    QList<Pair> m_pairs;
    std::unordered_map<std::string, qsizetype> m_firstPairOf;  // by the upper-case name
};
