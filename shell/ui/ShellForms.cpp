#include "ShellForms.h"

#include "Installation.h"
#include "UFXGZS.h"
#include "UMiddle.h"

void RegisterShellForms()
{
    TMiddle::instance().RegisterForm(FormName::FXGZS, FormEntry{
        [](const QVariant &) -> QDialog * { return new TfrmFXGZS(InstallationDir()); }, {}, false});
}
