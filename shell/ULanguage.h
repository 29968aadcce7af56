#pragma once
// The language pack: every text the windows show, in simplified Chinese, traditional Chinese
// and English, found by number or by window, collection and component name.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

class TLanguage {
public:
    enum Index { SimplifiedChinese = 0, TraditionalChinese = 1, English = 2 };

    // Loads `packPath` (a data packet) and caches the message texts. A missing or damaged
    // pack, or an empty one, leaves the language unloaded: every lookup is then empty.
    TLanguage(int languageIndex, const QString &packPath);
    ~TLanguage();
    TLanguage(const TLanguage &) = delete;
    TLanguage &operator=(const TLanguage &) = delete;

    bool loaded() const { return !rows.isEmpty(); }
    int languageIndex() const { return language; }

    // The text of the first row numbered `number`, or empty.
    QString GetText(int number) const;
    // The text of the first row of `formName` and `component` (and `collection`, unless it is
    // empty), or empty. Names compare exactly.
    QString GetCompText(const QString &formName, const QString &collection, const QString &component) const;

    // Switches the language of lookups; the cache follows with CacheTexts.
    void SetLanguage(int index);
    // Reads every numbered text again in the current language; any thread may then read them
    // with LanguageText.
    void CacheTexts();

    // The numbers of the messages and captions every shipped pack holds in each language.
    static QList<int> RequiredNumbers();

private:
    struct NameColumns {
        int form = -1;
        int component = -1;
        int collection = -1;
    };

    QString TextOf(const QVariantList &row) const;

    int language = SimplifiedChinese;
    QList<QVariantList> rows;
    NameColumns nameColumns;
    QHash<int, qsizetype> firstRowOfNumber;
    qsizetype firstUnnumberedRow = -1;  // a row whose number cannot be read ends lookups there
};

// The cached text `number` of the language in use, from any thread; empty while no language
// object exists or the number is not cached.
QString LanguageText(int number);
// The same, or `withoutPack` while no language pack gives the text.
QString LanguageTextOr(int number, const QString &withoutPack);

// The program's language object; the main window makes and frees it.
extern TLanguage *Language;
