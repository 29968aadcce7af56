/*
 * Registers the risk notice so that each opening makes a new dialog on the installation folder.
 * The opening's data is ignored, exceptions reach the caller, and an open instance is not
 * replaced.
 */
#include "shell/ui/ShellForms.h"

#include "shell/Installation.h"
#include "shell/ui/UFXGZS.h"
#include "shell/ui/UMiddle.h"

void RegisterShellForms()
{
    TMiddle::instance().RegisterForm(FormName::FXGZS, FormEntry{
        [](const QVariant &) -> QDialog * { return new TfrmFXGZS(InstallationDir()); }, {}, false});
}
