#pragma once
// The account and query windows in the window registry: "frmQueryTrans", "frmAcountList",
// "frmPartner" and "frmAcountInfo".

class TDM;
class TfrmMain;

void RegisterAccountForms(TfrmMain &mainWindow, TDM &dm);
