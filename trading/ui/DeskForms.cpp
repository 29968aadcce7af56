#include "trading/ui/DeskForms.h"

#include "shell/ui/UMiddle.h"
#include "trading/ui/UBroadCast.h"
#include "trading/ui/USetPW.h"

void RegisterDeskForms(TDM &dm)
{
    TMiddle &middle = TMiddle::instance();
    middle.RegisterForm(FormName::BroadCast,
                        FormEntry{[&dm](const QVariant &) -> QDialog * { return new TfrmBroadCast(dm); }, {}, true});
    middle.RegisterForm(FormName::SetPassword,
                        FormEntry{[&dm](const QVariant &) -> QDialog * { return new TfrmSetPW(dm); }, {}, false});
}
