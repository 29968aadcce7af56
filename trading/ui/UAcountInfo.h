#pragma once
// The account details ("账户信息"): a copy of the account record with its open orders counted,
// the seven fields its owner may change, and the application for the next user level. Edits
// reach the server only through "保存" or "升级", on a worker thread.

#include "dataset/ClientDataSet.h"
#include "shell/ui/URzPanelFL.h"

#include <QHash>
#include <QList>

#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmAcountInfo : public TfrmRzPanelFL {
    Q_OBJECT

public:
    explicit TfrmAcountInfo(TDM &dm, QWidget *parent = nullptr);
    ~TfrmAcountInfo() override;

    // The data edit of a field of the account record ("tel", "Ulevel" ...); null when none.
    QLineEdit *FieldEdit(const QString &field) const { return edits.value(field.toLower()); }

    ClientDataSet CDS;      // the window's copy of the account record
    ClientDataSet CDSBill;  // a copy of the open orders
    QPushButton *BitBtnEdit = nullptr;
    QPushButton *BitBtnsave = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    QPushButton *BitBtnRef = nullptr;
    QPushButton *BitBtnUlevel = nullptr;
    QPushButton *BitBtnclose = nullptr;
    // Holds the buttons; disabled while the server is asked.
    QWidget *pnlButtons = nullptr;

protected:
    void FormShow() override;

private:
    void buildControls();
    void LoadAccount();
    void showRecord();
    void offerUpgrade();
    void setFieldsWritable(bool writable);
    void setEditing(bool editing);
    void BitBtnEditClick();
    void BitBtnsaveClick();
    void BitBtnCancelClick();
    void BitBtnRefClick();
    void BitBtnUlevelClick();
    void takeEditedTexts();
    // Sends the record's changes with "100207" when it has any, reloads the account record with
    // "100215" and, with `reloadWindow`, shows it again.
    void saveAndReload(bool reloadWindow);

    TDM &dataModule;
    QHash<QString, QLineEdit *> edits;  // by lower-case field name
    std::jthread serverCall;
};
