#pragma once
// Registration of a practice account, without widgets: the checks of the form's fields, the
// registration parameters ("100304"), the new account record, and the service session that
// writes it. The service session logs in to the practice system's server with the service
// account on an HTTP channel of its own, so it needs no login of the terminal.

#include "dataset/ClientDataSet.h"
#include "sysinfo/URecord.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class IniFile;

// The practice system's information file beside the executables.
inline const QString kSimulatedSysInfoFile = QStringLiteral("sysinfomn.qv");
// The registration template: a saved client dataset with the account record's fields.
inline const QString kRegistrationTemplateFile = QStringLiteral("MNcust.dat");

// What the visitor typed, in the order of the form.
struct RegistrationForm {
    QString SName;
    QString Area;
    QString IDCard;
    QString Email;
    QString Address;
    QString Tel;
    QString Mobile;
};

enum class FormField { SName, Area, IDCard, Email, Address, Tel, Mobile };

// The first field that fails its check, in the form's order; none when all pass.
std::optional<FormField> FirstInvalidField(const RegistrationForm &form);
// The language text that asks for a correct `field` (2002 to 2008).
int FieldErrorText(FormField field);

// What the registration parameters allow.
struct RegistrationParameters {
    QString userIdPrefix;  // upper-cased
    QString companyId;
    QString defaultGuide;
};
struct ParameterCheck {
    std::optional<RegistrationParameters> parameters;  // set when registration may go on
    QString refusal;                                   // the text shown otherwise
};
// Reads "PID"/"pvalue" records of query "100304".
ParameterCheck CheckRegistrationParameters(ClientDataSet &parameters);

// The numbers of a new account: user id, company id and the digest of its first password,
// which is the user id itself.
struct AccountNumbers {
    QString userId;
    QString companyId;
    QString passwordDigest;
};
AccountNumbers NumbersFor(const RegistrationParameters &parameters, qint64 customerNumber);

// Appends and posts the new account's record to `record` (opened on the template).
void AppendAccountRecord(ClientDataSet &record, const RegistrationForm &form, const RegistrationParameters &parameters,
                         qint64 customerNumber, const QDateTime &openedAt);

// The service account, "Custom.ini" [register] user= and password= (the password is sent as
// it is written there, never logged or shown).
struct ServiceAccount {
    QString user;
    QString password;
};
ServiceAccount ReadServiceAccount(const IniFile &customIni);

struct RegistrationOutcome {
    enum class Kind { Registered, Error, Notice };
    Kind kind = Kind::Error;
    QString message;  // the text for the user
    QString userId;   // the new account's, when registered
};

// One submission: service login, parameters, customer number, save, service logout. Runs on a
// worker thread; it blocks on the network.
RegistrationOutcome RegisterPracticeAccount(const TSysInfoRecord &simulatedSystem, const ServiceAccount &service,
                                            const QUuid &clientId, const QByteArray &templatePacket,
                                            const RegistrationForm &form);
