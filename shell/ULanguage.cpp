/*
 * Loads the language pack's data packet into rows of current values and indexes the first row of
 * each number, up to the first row whose number cannot be read. It then publishes a number-to-text
 * cache that any thread reads through LanguageText. The cache is a shared pointer swapped under a
 * lock, so a reader keeps the cache it took even when CacheTexts or the destructor replaces it.
 * GetText and GetCompText read the object's own rows in the language set by SetLanguage.
 */
#include "shell/ULanguage.h"

#include "dataset/DataPacket.h"

#include <QFile>

#include <mutex>

TLanguage *Language = nullptr;

namespace {

// The text columns follow the first four, so language index 0, 1 or 2 reads column 4, 5 or 6.
constexpr int kFirstTextColumn = 4;

// The cache as worker threads see it: replaced whole, never changed in place.
using TextCache = QHash<int, QString>;
std::mutex cacheLock;
std::shared_ptr<const TextCache> publishedCache;

void Publish(std::shared_ptr<const TextCache> cache)
{
    const std::lock_guard lock(cacheLock);
    publishedCache = std::move(cache);
}

bool IsCurrentRow(const PacketRow &row)
{
    // Only rows carrying none of the original, deleted and unused status bits are kept.
    return (row.status & (rowstatus::kOriginal | rowstatus::kDeleted | rowstatus::kUnused)) == 0;
}

int ColumnNamed(const QList<FieldDef> &fields, QLatin1StringView name)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

std::optional<int> NumberOf(const QVariant &value)
{
    // A null value reads as number 0. Text that is not an integer after trimming gives no number
    // at all.
    if (value.isNull())
        return 0;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QString ValueAt(const QVariantList &row, int column)
{
    // A column of -1 (a field the pack lacks) or one past the row's end gives empty text.
    return column >= 0 && column < row.size() ? row[column].toString() : QString();
}

}  // namespace

TLanguage::TLanguage(int languageIndex, const QString &packPath)
    : language(languageIndex)
{
    QFile file(packPath);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            const DataPacket pack = DataPacket::FromBytes(file.readAll());
            for (const PacketRow &row : pack.rows) {
                if (IsCurrentRow(row))
                    rows.append(row.values);
            }
            nameColumns = {ColumnNamed(pack.fields, QLatin1StringView("Frmname")),
                           ColumnNamed(pack.fields, QLatin1StringView("Component")),
                           ColumnNamed(pack.fields, QLatin1StringView("Collection"))};
        } catch (const DataSetError &) {
            // A DataSetError drops any rows already read, so the object counts as unloaded; any
            // other exception passes on.
            rows.clear();
        }
    }
    // The scan stops at the first row whose number cannot be read. For numbers 5, 7, 5, "x", 9 the
    // index holds only 5→0 and 7→1.
    for (qsizetype i = 0; i < rows.size() && firstUnnumberedRow < 0; ++i) {
        const std::optional<int> number = NumberOf(rows[i].value(0));
        if (!number)
            firstUnnumberedRow = i;
        else if (!firstRowOfNumber.contains(*number))
            firstRowOfNumber.insert(*number, i);
    }
    CacheTexts();
}

TLanguage::~TLanguage()
{
    // After this, LanguageText returns empty, while readers still holding the old cache keep it
    // until they finish.
    Publish(nullptr);
}

QString TLanguage::TextOf(const QVariantList &row) const
{
    return ValueAt(row, kFirstTextColumn + language);
}

QString TLanguage::GetText(int number) const
{
    const auto found = firstRowOfNumber.constFind(number);
    if (found == firstRowOfNumber.cend())
        return {};
    return TextOf(rows[*found]);
}

QString TLanguage::GetCompText(const QString &formName, const QString &collection, const QString &component) const
{
    // A pack lacking any one of the three name fields gives no component text.
    if (nameColumns.form < 0 || nameColumns.component < 0 || nameColumns.collection < 0)
        return {};
    for (const QVariantList &row : rows) {
        if (ValueAt(row, nameColumns.form) != formName || ValueAt(row, nameColumns.component) != component)
            continue;
        // Rows are taken in pack order, so the first match wins. With an empty collection, the
        // first row matching form and component is taken whatever its collection.
        if (collection.isEmpty() || ValueAt(row, nameColumns.collection) == collection)
            return TextOf(row);
    }
    return {};
}

void TLanguage::SetLanguage(int index)
{
    language = index;
}

void TLanguage::CacheTexts()
{
    // An unloaded object keeps a cache an earlier object published. It publishes an empty cache
    // only when no cache exists yet.
    if (!loaded() && publishedCache)
        return;  // the texts cached before stay
    auto cache = std::make_shared<TextCache>();
    for (auto row = firstRowOfNumber.cbegin(); row != firstRowOfNumber.cend(); ++row) {
        if (row.key() != 0)  // the windows' component texts, found by name
            cache->insert(row.key(), TextOf(rows[row.value()]));
    }
    Publish(std::move(cache));
}

QList<int> TLanguage::RequiredNumbers()
{
    // 1111 to 1113, then 1000–1017, 2000–2017 and 2020–2042: 3 + 18 + 18 + 23 = 62 numbers, with
    // 2018 and 2019 not among them.
    QList<int> numbers{1111, 1112, 1113};
    for (int number = 1000; number <= 1017; ++number)
        numbers << number;
    for (int number = 2000; number <= 2017; ++number)
        numbers << number;
    for (int number = 2020; number <= 2042; ++number)
        numbers << number;
    return numbers;
}

QString LanguageText(int number)
{
    std::shared_ptr<const TextCache> cache;
    {
        const std::lock_guard lock(cacheLock);
        // Only the pointer copy happens under the lock, and the lookup runs on the copy taken.
        cache = publishedCache;
    }
    return cache ? cache->value(number) : QString();
}

QString LanguageTextOr(int number, const QString &withoutPack)
{
    const QString text = LanguageText(number);
    return text.isEmpty() ? withoutPack : text;
}
