/*
 * Keeps pairs in the order they were added and finds them through a hash map from the upper-cased
 * UTF-8 name to the index of the first pair with that name. Lookups by QString and by bytes share
 * one key function, so "eurusd" and "EURUSD" find the same pair.
 */
#include "marketdata/NameValueList.h"

#include <algorithm>

namespace {

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// The feed's symbols are ASCII: they are upper-cased in place, without a trip through QString.
std::string upperCaseKey(QByteArrayView utf8)
{
    // Non-ASCII names go through QString's case mapping; for ASCII only a to z change.
    if (!isAscii(utf8))
        return QString::fromUtf8(utf8).toUpper().toStdString();
    std::string key(utf8.data(), std::size_t(utf8.size()));
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return key;
}

// Writes into the value's own buffer when it can: the feed sets a price many times a second.
void assignUtf8(QString &target, QByteArrayView utf8)
{
    if (!isAscii(utf8)) {
        target = QString::fromUtf8(utf8);
        return;
    }
    // Each ASCII byte becomes one QChar, so the new length is the byte count.
    target.resize(utf8.size());
    std::transform(utf8.begin(), utf8.end(), target.data(), [](char c) { return QLatin1Char(c); });
}

}  // namespace

void NameValueList::Add(const QString &name, const QString &value)
{
    // The index is taken before the append, so it is the new pair's position. try_emplace keeps an
    // earlier pair of the same name, and a later duplicate shows in Text() but is never found.
    m_firstPairOf.try_emplace(upperCaseKey(name.toUtf8()), m_pairs.size());
    m_pairs.append({name, value});
}

bool NameValueList::SetValue(QByteArrayView name, QByteArrayView value)
{
    const std::optional<qsizetype> pair = find(name);
    if (!pair)
        return false;
    assignUtf8(m_pairs[*pair].value, value);
    return true;
}

std::optional<QString> NameValueList::Value(const QString &name) const
{
    const std::optional<qsizetype> pair = find(name.toUtf8());
    if (!pair)
        return std::nullopt;
    return m_pairs[*pair].value;
}

QString NameValueList::Text() const
{
    QString text;
    for (const Pair &pair : m_pairs)
        text += pair.name + QLatin1Char('=') + pair.value + QLatin1Char('\n');
    return text;
}

void NameValueList::Clear()
{
    m_pairs.clear();
    m_firstPairOf.clear();
}

std::optional<qsizetype> NameValueList::find(QByteArrayView name) const
{
    const auto pair = m_firstPairOf.find(upperCaseKey(name));
    if (pair == m_firstPairOf.end())
        return std::nullopt;
    return pair->second;
}
