/*
 * Keeps price alerts in a JSON object that maps each product key to an array of alert objects.
 * LoadAlerts parses the file and passes every entry through alertOf, which checks ranges, times
 * and the direction word; alertsOf also drops a repeated Id and records a text for each rejected
 * entry. Any recorded damage makes setAside rename the file to ".damaged" and write a log line,
 * yet the sound alerts are still returned. SaveAlerts groups the alerts by Product and writes
 * through QSaveFile, so the file is replaced only on a successful commit. One table of direction
 * words serves both directions of conversion.
 */
#include "charts/AlertsFile.h"

#include "charts/ChartOrders.h"
#include "shell/RunLog.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>
#include <optional>
#include <utility>

namespace {

// Both DirectionWord and DirectionOfWord walk this table. A direction left out of it would be
// written as an empty word, and that word would make the alert fail on the next load.
constexpr std::array<std::pair<AlertDirection, const char *>, 3> kDirectionWords = {{
    {AlertDirection::Up, "up"}, {AlertDirection::Down, "down"}, {AlertDirection::Either, "either"},
}};
// 604,800 seconds, seven days. A longer or negative pause marks the alert as damaged.
constexpr int kMostPauseSeconds = 7 * 24 * 3600;

// 0 for a missing time; nothing for one that is not a time.
std::optional<qint64> wallSeconds(const QJsonValue &value)
{
    // A missing or null time reads as 0. alertObject writes "expires" and "last_fired" only when
    // they are above 0, so an absent time survives a save and reload.
    if (value.isUndefined() || value.isNull())
        return 0;
    // A non-string value becomes an empty string, and any text not in exactly this format gives an
    // invalid time, so the alert is rejected.
    const QDateTime time = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    return WallSeconds(time);
}

QJsonObject alertObject(const PriceAlert &alert)
{
    // Disarmed is stored under the key "fired". Every other key mirrors the field it holds.
    QJsonObject object{{"id", alert.Id},
                       {"name", alert.ProductName},
                       {"digits", alert.Digits},
                       {"price", alert.Price},
                       {"direction", DirectionWord(alert.Direction)},
                       {"repeating", alert.Repeating},
                       {"pause", alert.PauseSeconds},
                       {"created", WallTimeText(alert.Created)},
                       {"fired", alert.Disarmed}};
    if (alert.Expires > 0)
        object.insert("expires", WallTimeText(alert.Expires));
    if (alert.LastFired > 0)
        object.insert("last_fired", WallTimeText(alert.LastFired));
    return object;
}

std::optional<PriceAlert> alertOf(const QString &product, const QJsonObject &object)
{
    // Product comes from the array's key, not from the object. A missing name falls back to that
    // key, and missing digits default to 2.
    PriceAlert alert;
    alert.Product = product;
    alert.Id = object.value("id").toInteger();
    alert.ProductName = object.value("name").toString(product);
    alert.Digits = object.value("digits").toInt(2);
    alert.Price = object.value("price").toDouble();
    alert.Repeating = object.value("repeating").toBool();
    alert.PauseSeconds = object.value("pause").toInt();
    alert.Disarmed = object.value("fired").toBool();
    const std::optional<qint64> expires = wallSeconds(object.value("expires"));
    const std::optional<qint64> created = wallSeconds(object.value("created"));
    const std::optional<qint64> lastFired = wallSeconds(object.value("last_fired"));
    // For example, a missing "id" reads as 0 and a "pause" of -5 is out of range; either rejects
    // the alert, as does an unparsable time or a direction word not in the table, matched
    // case-insensitively.
    const bool sound = alert.Id > 0 && alert.Price > 0 && alert.Digits >= 0 && alert.Digits <= 10
                    && alert.PauseSeconds >= 0 && alert.PauseSeconds <= kMostPauseSeconds && expires && created
                    && lastFired && DirectionOfWord(object.value("direction").toString(), alert.Direction);
    if (!sound)
        return std::nullopt;
    // The optionals are dereferenced only after the soundness check has confirmed that all three
    // hold values.
    alert.Expires = *expires;
    alert.Created = *created;
    alert.LastFired = *lastFired;
    return alert;
}

// The sound alerts of the file's products; `damage` tells what was not.
std::vector<PriceAlert> alertsOf(const QJsonObject &products, QStringList &damage)
{
    std::vector<PriceAlert> alerts;
    for (auto product = products.begin(); product != products.end(); ++product) {
        // A value that is not an array, or an empty key, damages the whole product, and none of
        // its alerts are read.
        if (!product.value().isArray() || product.key().isEmpty()) {
            damage << QStringLiteral("%1 is not a list of alerts").arg(product.key());
            continue;
        }
        for (const QJsonValue &entry : product.value().toArray()) {
            const std::optional<PriceAlert> alert = alertOf(product.key(), entry.toObject());
            // Ids must be unique across all products. The first one read is kept, and a later one
            // is reported as damaged with its compact JSON. An entry that is not an object reads
            // with Id 0 and is rejected the same way.
            const bool twice = alert && std::any_of(alerts.begin(), alerts.end(),
                                                    [&](const PriceAlert &kept) { return kept.Id == alert->Id; });
            if (alert && !twice)
                alerts.push_back(*alert);
            else
                damage << QStringLiteral("an alert of %1 is damaged: %2")
                              .arg(product.key(), QString::fromUtf8(QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact)));
        }
    }
    return alerts;
}

// Kept beside the file for a look by hand; the next save writes the sound alerts anew.
void setAside(const QString &path, const QStringList &damage)
{
    const QString aside = path + QStringLiteral(".damaged");
    // QFile::rename does not overwrite an existing target, so an earlier ".damaged" copy is
    // removed first. If the rename still fails, the log says so and the file stays in place.
    QFile::remove(aside);
    const bool moved = QFile::rename(path, aside);
    WriteLog(QStringLiteral("PriceAlerts.Load: %1 is damaged (%2); %3").arg(path, damage.join(QStringLiteral("; ")),
             moved ? QStringLiteral("set aside as ") + aside : QStringLiteral("it could not be set aside")));
}

}  // namespace

QString DirectionWord(AlertDirection direction)
{
    for (const auto &[kind, word] : kDirectionWords)
        if (kind == direction)
            return QString::fromLatin1(word);
    return {};
}

bool DirectionOfWord(const QString &word, AlertDirection &direction)
{
    for (const auto &[kind, name] : kDirectionWords) {
        if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            direction = kind;
            return true;
        }
    }
    return false;
}

std::vector<PriceAlert> LoadAlerts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file returns no alerts and sets nothing aside. A parse error or a
    // top-level value that is not an object leaves document.object() empty, so alertsOf adds
    // nothing and setAside runs.
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    file.close();
    QStringList damage;
    if (parsed.error != QJsonParseError::NoError)
        damage << parsed.errorString() + QStringLiteral(" at byte %1").arg(parsed.offset);
    else if (!document.isObject())
        damage << QStringLiteral("not an object of products");
    std::vector<PriceAlert> alerts = alertsOf(document.object(), damage);
    if (!damage.isEmpty())
        setAside(path, damage);
    return alerts;
}

bool SaveAlerts(const QString &path, const std::vector<PriceAlert> &alerts)
{
    QJsonObject products;
    for (const PriceAlert &alert : alerts) {
        // QJsonObject::value returns a copy, so the array is read, appended to and inserted back.
        // Each product keeps its alerts in the order given.
        QJsonArray kept = products.value(alert.Product).toArray();
        kept.append(alertObject(alert));
        products.insert(alert.Product, kept);
    }
    QSaveFile file(path);
    // On any failure in open, write or commit, the old file stays as it was and the error is
    // logged.
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(products).toJson()) >= 0 && file.commit())
        return true;
    WriteLog(QStringLiteral("PriceAlerts.Save: %1: %2").arg(path, file.errorString()));
    return false;
}
