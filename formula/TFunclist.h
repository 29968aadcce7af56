#pragma once
// The function table: names in lower case in registration order, each with its handler (none
// for names that are only data names). Every engine shares one table of the built-in functions;
// the engine that registers a function of its own gets a copy of its own.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TGS;

// Receives the engine, the statement's result name, the function name and the arguments.
using FunctionHandler = bool (*)(TGS &engine, const QString &result, const QString &function,
                                 const QStringList &arguments);

class TFunclist {
public:
    static constexpr int kSlots = 400;
    static constexpr int kUsableSlots = 396;

    struct Entry {
        FunctionHandler handler = nullptr;
    };
    enum class Registration { Added, AlreadyPresent, TableFull };

    Registration Register(const QString &name, FunctionHandler handler);
    // The entry of `name` (any case), or none.
    const Entry *Lookup(const QString &name) const;
    void Names(QStringList &names) const { names = m_names; }

private:
    QStringList m_names;
    std::vector<Entry> m_entries;
    QHash<QString, int> m_indexOfName;
};
