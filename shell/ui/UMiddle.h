#pragma once
// The window registry: every secondary window of the terminal is opened here by name.
//
// A window's module registers how its window is made; opening one creates it, runs it
// modally (the caller waits until it closes) and frees it afterwards, so a window never
// carries state from one opening to the next.

#include "sysinfo/SysInfo.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace FormName {
inline const QString SetPassword = QStringLiteral("FrmSetPw");
inline const QString Login = QStringLiteral("frmLogin");
inline const QString BroadCast = QStringLiteral("frmSystemBroadCastInfo");
inline const QString QueryTrans = QStringLiteral("frmQueryTrans");
inline const QString OrderBill = QStringLiteral("frmoderbill");
inline const QString AcountInfo = QStringLiteral("frmAcountInfo");
inline const QString AcountList = QStringLiteral("frmAcountList");
inline const QString CreateUser = QStringLiteral("frmCreateUser");
inline const QString FXGZS = QStringLiteral("frmFXGZS");
inline const QString AmountManage = QStringLiteral("frmAmountManage");
inline const QString Partner = QStringLiteral("frmPartner");
}  // namespace FormName

struct FormEntry {
    // Makes the window; `data` is the argument of ShowFormWith (invalid for ShowForm).
    std::function<QDialog *(const QVariant &data)> create;
    // Empty: an exception while making or showing the window reaches the caller (after the
    // window is freed). Otherwise it is written to the run log after this text instead.
    QString errorLogPrefix;
    // Close an instance still open before making the next one.
    bool replacesOpenInstance = false;
};

class TMiddle {
public:
    static TMiddle &instance();

    void RegisterForm(const QString &name, FormEntry entry);

    // Names compare exactly; an unknown name does nothing.
    void ShowForm(const QString &name);
    void ShowFormWith(const QString &name, const QVariant &data);

    // The window open under `name`, or null: worker hand-overs reach open windows by this.
    QDialog *OpenForm(const QString &name) const;

    // The installation's system information (SysInfoPath) into `record`. A missing file is
    // reported to the user; a damaged one leaves `record` unchanged.
    SysInfoLoad LoadSysInfo(TSysInfoRecord &record) const;
    QList<QImage> LoadImages() const;

private:
    TMiddle() = default;
    void Run(FormEntry &entry, QPointer<QDialog> &openInstance, const QVariant &data);

    struct Slot {
        FormEntry entry;
        QPointer<QDialog> openInstance;
    };
    QHash<QString, Slot> forms;
};

// The text of the message shown when a system information file is missing.
QString MissingSysInfoMessage(const QString &path);
