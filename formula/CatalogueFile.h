#pragma once
// Indicators written in the catalogue's own XML format (as "Chart.ind" holds them), for the
// user's catalogue and for exported indicators, and the user's catalogue laid over the shipped
// one. The shipped "Chart.ind" itself is never written.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TIndicator;
class TIndicators;

// Writes `indicators` to `path` at once or not at all (a file left as it was on failure); false,
// with `error`, when it cannot be written.
bool WriteCatalogue(const QString &path, const std::vector<const TIndicator *> &indicators, QString &error);

// Every indicator of `user` into `catalogue`: one of the same name (ignoring case) is replaced,
// the others are added. Returns the names replaced.
QStringList LayUserCatalogue(TIndicators &catalogue, const TIndicators &user);

// Why indicators read from a file (`imported`, loaded from `path`) cannot be imported.
enum class ImportProblem { None, Unreadable, NotACatalogue, NoIndicator, Unnamed, DoesNotCompile };
struct ImportCheck {
    ImportProblem Problem = ImportProblem::None;
    QString Detail;  // the reader's message, or the indicator's name and the compiler's message
};
// `compileError` tells why a formula text does not compile, empty when it does.
ImportCheck CheckImport(const TIndicators &imported, const QString &path,
                        const std::function<QString(const QString &formula)> &compileError);
