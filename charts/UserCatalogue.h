#pragma once
// The user's own indicators: "UserChart.ind" in the user's installation, in the catalogue's
// format, laid over the shipped catalogue (one with a shipped indicator's name overrides it for
// this user). Imports land there; the shipped "Chart.ind" is never written.

#include "formula/CatalogueFile.h"
#include "formula/FormulaError.h"
#include "formula/TIndicators.h"

#include <QString>

#include <functional>
#include <optional>

inline const QString kUserCatalogueFile = QStringLiteral("UserChart.ind");

class UserCatalogue {
public:
    explicit UserCatalogue(QString path);

    // Reads the file; without one, the user has no indicators of their own.
    void Load();
    const TIndicators &Indicators() const { return m_user; }
    // `catalogue` read again from `shippedPath`, the user's indicators laid over it.
    void LayOver(TIndicators &catalogue, const QString &shippedPath) const;

    // The indicators of `imported` added; one whose name `catalogue` already has is added only
    // when `replace` agrees. Written at once: false, with `error` and nothing changed, when the
    // file cannot be written. `added` counts those added.
    bool Add(const TIndicators &imported, const TIndicators &catalogue, const std::function<bool(const QString &name)> &replace,
             int &added, QString &error);
    // The user's indicator of that name removed: a shipped one of the name shows again.
    bool Remove(const QString &name, QString &error);

private:
    QString m_path;
    TIndicators m_user;
};

// Why a formula text does not compile, or calls a name no run can call, with the place of the
// fault in it (line and column from 1; 0 when the compiler could not tell); none when it
// compiles and every call can run.
std::optional<FormulaError> FormulaCompileFault(const QString &formula);
// The compiler's first message for a formula text; empty when it compiles.
QString FormulaCompileError(const QString &formula);
