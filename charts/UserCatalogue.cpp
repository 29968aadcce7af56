/*
 * Keeps the user's own indicators read from one file and lays them over the shipped catalogue. Add
 * and Remove build the new list, write it with WriteCatalogue and then Load again, so after a
 * successful write the held indicators come from the file as written. The two free functions
 * compile a formula text to report its first fault.
 */
#include "charts/UserCatalogue.h"

#include "formula/FormulaMessages.h"
#include "formula/TGS.h"

#include <QFile>

UserCatalogue::UserCatalogue(QString path)
    : m_path(std::move(path))
{
}

void UserCatalogue::Load()
{
    // Cleared first, so a missing file leaves no indicators rather than the old ones.
    m_user.Clear();
    if (QFile::exists(m_path))
        m_user.LoadFromFile(m_path);
}

void UserCatalogue::LayOver(TIndicators &catalogue, const QString &shippedPath) const
{
    catalogue.LoadFromFile(shippedPath);
    LayUserCatalogue(catalogue, m_user);
}

bool UserCatalogue::Add(const TIndicators &imported, const TIndicators &catalogue,
                        const std::function<bool(const QString &name)> &replace, int &added, QString &error)
{
    TIndicators merged;
    // merged starts as a copy of the user's indicators; a name found there is overwritten in
    // place, otherwise the indicator is appended.
    LayUserCatalogue(merged, m_user);
    added = 0;
    for (int i = 0; i < imported.Count(); ++i) {
        const TIndicator &indicator = imported.ItemAt(i);
        // A name repeated within imported finds its first copy in merged, so replace is asked
        // again.
        const bool known = catalogue.FindByName(indicator.SName) || merged.FindByName(indicator.SName);
        if (known && !replace(indicator.SName))
            continue;
        TIndicator *held = merged.FindByName(indicator.SName);
        (held ? *held : static_cast<TIndicator &>(merged.Add())).Assign(indicator);
        ++added;
    }
    // When nothing was taken, the file is not written.
    if (added == 0)
        return true;
    std::vector<const TIndicator *> all;
    for (int i = 0; i < merged.Count(); ++i)
        all.push_back(&merged.ItemAt(i));
    if (!WriteCatalogue(m_path, all, error))
        return false;
    Load();
    return true;
}

bool UserCatalogue::Remove(const QString &name, QString &error)
{
    std::vector<const TIndicator *> kept;
    for (int i = 0; i < m_user.Count(); ++i)
        if (m_user.ItemAt(i).SName.compare(name, Qt::CaseInsensitive) != 0)
            kept.push_back(&m_user.ItemAt(i));
    // When no name matched, there is nothing to write.
    if (int(kept.size()) == m_user.Count())
        return true;
    if (!WriteCatalogue(m_path, kept, error))
        return false;
    Load();
    return true;
}

std::optional<FormulaError> FormulaCompileFault(const QString &formula)
{
    struct Said : FormulaMessages {
        void ShowMessage(const QString &text) override
        {
            if (first.isEmpty())
                first = text;
        }
        QString first;
    } said;
    TGS engine;
    engine.SetMessages(&said);
    if (engine.CompileText(formula))
        return engine.FirstUnrunnableCall();
    if (!engine.CompileErrors().empty())
        return engine.CompileErrors().front();
    // Compile errors come before messages, and the position is 0, 0 when only a message or
    // LastError says what failed.
    return FormulaError{0, 0, said.first.isEmpty() ? engine.LastError() : said.first};
}

QString FormulaCompileError(const QString &formula)
{
    const std::optional<FormulaError> fault = FormulaCompileFault(formula);
    return fault ? fault->message : QString();
}
