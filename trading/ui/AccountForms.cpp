/*
 * Registers four account and query windows in TMiddle's form registry, each under its FormName.
 */
#include "trading/ui/AccountForms.h"

#include "shell/ui/UMiddle.h"
#include "trading/ui/UAcountInfo.h"
#include "trading/ui/UAcountList.h"
#include "trading/ui/UMain.h"
#include "trading/ui/UPartner.h"
#include "trading/ui/UQueryTrans.h"

namespace {

template<typename Window>
void registerWindow(const QString &name, TfrmMain &mainWindow, TDM &dm)
{
    // The factory holds the main window and the data module by reference, so both must outlive the
    // registry. Each call makes a new window parented to the main window and ignores its argument.
    TMiddle::instance().RegisterForm(name, FormEntry{[&mainWindow, &dm](const QVariant &) -> QDialog * {
        return new Window(dm, &mainWindow);
    }, {}, false});
}

}  // namespace

void RegisterAccountForms(TfrmMain &mainWindow, TDM &dm)
{
    registerWindow<TfrmQueryTrans>(FormName::QueryTrans, mainWindow, dm);
    registerWindow<TfrmAcountList>(FormName::AcountList, mainWindow, dm);
    registerWindow<TfrmPartner>(FormName::Partner, mainWindow, dm);
    registerWindow<TfrmAcountInfo>(FormName::AcountInfo, mainWindow, dm);
}
