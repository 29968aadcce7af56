#include "trading/ui/DeskForms.h"

#include "shell/ui/UMiddle.h"
#include "trading/ui/UBroadCast.h"
#include "trading/ui/USetPW.h"

void RegisterDeskForms(TDM &dm)
{
    TMiddle &middle = TMiddle::instance();
    // A broadcast window that cannot be made or shown is logged: a broadcast arriving must never
    // take the main window down with it.
    middle.RegisterForm(FormName::BroadCast,
                        FormEntry{[&dm](const QVariant &) -> QDialog * { return new TfrmBroadCast(dm); },
                                  QStringLiteral("创建广播消息窗体出错："), true});
    middle.RegisterForm(FormName::SetPassword,
                        FormEntry{[&dm](const QVariant &) -> QDialog * { return new TfrmSetPW(dm); }, {}, false});
}
