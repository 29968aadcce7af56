#include "AccountForms.h"

#include "UAcountInfo.h"
#include "UAcountList.h"
#include "UMain.h"
#include "UMiddle.h"
#include "UPartner.h"
#include "UQueryTrans.h"

namespace {

template<typename Window>
void registerWindow(const QString &name, TfrmMain &mainWindow, TDM &dm)
{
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
