/*
 * Registers a practice account on the simulated system's server over HTTP, using a service
 * account's session. The session logs in and reads the registration parameters. It then draws a
 * customer number and saves a record built from the template packet and the user's form. Each step
 * yields either its value or a RegistrationOutcome, and the first outcome ends the run. The
 * session's destructor logs out on every path. The form check, the parameter check and the record
 * building are separate functions that do not touch the network.
 */
#include "serverlink/AccountRegistration.h"

#include "serverlink/HttpChannel.h"
#include "serverlink/PlainErrors.h"
#include "serverlink/ServerLink.h"
#include "serverlink/SysCommProxy.h"
#include "serverlink/SysLoginProxy.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "shell/TextFormat.h"
#include "shell/ULanguage.h"
#include "sysinfo/SysInfo.h"

#include <variant>

namespace {

// This is the section of the custom ini file that holds the service account.
const QString kRegister = QStringLiteral("register");
// Used by ReadServiceAccount when the ini file lacks the key.
const QString kDefaultServiceUser = QStringLiteral("9998");
const QString kDefaultServicePassword = QStringLiteral("7c300aa4e7c87d5f");
// These are the identifiers that the requests below send to the server.
const QString kParametersQuery = QStringLiteral("100304");
const QString kAccountSave = QStringLiteral("100207");
const QString kCustomerCounter = QStringLiteral("100207");
// Set on a copy of the system record, so that ServerEntryFor returns the entry used for HTTP.
constexpr int kHttpChannelType = 3;

constexpr qsizetype kIdCardLength = 18;
constexpr qsizetype kMobileLength = 11;

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

RegistrationOutcome refused(const QString &message)
{
    return {RegistrationOutcome::Kind::Error, message, {}};
}

// Returns nullopt when no row has this PID. Otherwise it returns the pvalue of the row that Locate
// moved to.
std::optional<QString> parameterValue(ClientDataSet &parameters, const char *pid)
{
    if (!parameters.Locate(QStringLiteral("PID"), {QString::fromLatin1(pid)}))
        return std::nullopt;
    return parameters.FieldByName(QStringLiteral("pvalue")).AsString();
}

// The service account's session on the practice system's server; logged out when it ends.
class ServiceSession {
public:
    ServiceSession(const TSysInfoRecord &simulatedSystem, const QUuid &clientId)
        : sysComm(channel, clientId)
        , sysLogin(channel, clientId)
        , guid(clientId.toString(QUuid::WithBraces).toUpper())
    {
        // The caller's record is copied, so only this session sees the changed channel type.
        TSysInfoRecord overHttp = simulatedSystem;
        overHttp.channelType = kHttpChannelType;
        entry = ServerEntryFor(overHttp);
        channel.setTargetUrl(ServerAddress(entry.host, entry.port));
    }
    ~ServiceSession()
    {
        // Logs out only after a successful login. The proxies and the channel are still alive
        // here, because members are destroyed after the destructor's body runs.
        if (loggedIn)
            logOutQuietly();
    }
    ServiceSession(const ServiceSession &) = delete;
    ServiceSession &operator=(const ServiceSession &) = delete;

    // An earlier session of this client is ended first; its failure does not matter.
    std::optional<RegistrationOutcome> logIn(const ServiceAccount &service)
    {
        // loggedIn is cleared first and set again only after a successful reply.
        logOutQuietly();
        try {
            const SysLoginProxy::LoginResult reply = sysLogin.Login(service.user, service.password, entry.port, false, QVariant());
            if (!reply.Result)
                return refused(LanguageText(2021) + reply.AErrMsg);
        } catch (const std::exception &error) {
            WriteLog(QStringLiteral("TfrmCreateUser.login") + textOf(error));
            return refused(LanguageText(2022) + PlainNetworkError(textOf(error)));
        }
        loggedIn = true;
        return std::nullopt;
    }

    void logOutQuietly()
    {
        try {
            sysLogin.LogOut(guid);
        } catch (const std::exception &) {
            // The server may be gone; its session ends with its time-out.
        }
        loggedIn = false;
    }

    // Declared before the proxies so that it is constructed before they are given it.
    HttpChannel channel;
    SysCommProxy sysComm;
    SysLoginProxy sysLogin;
    QString guid;

private:
    ServerEntry entry;
    bool loggedIn = false;
};

std::variant<RegistrationParameters, RegistrationOutcome> readParameters(ServiceSession &session)
{
    // This request is not wrapped in try, so its exceptions reach RegisterPracticeAccount.
    const SysCommProxy::GetSvrDataByIDResult reply =
        session.sysComm.GetSvrDataByID(session.guid, kParametersQuery, QVariant::fromValue(nullptr));
    if (!reply.Result)
        return refused(LanguageText(1004) + reply.ErrMsg);
    ClientDataSet parameters;
    // Any other reply type leaves the dataset inactive and leads to the refusal with text 2000.
    if (reply.ADataList.metaType() == QMetaType::fromType<QByteArray>())
        parameters.SetData(reply.ADataList.toByteArray());
    if (!parameters.Active() || parameters.IsEmpty())
        return refused(LanguageText(2000));
    ParameterCheck check = CheckRegistrationParameters(parameters);
    if (!check.parameters)
        return refused(check.refusal);
    return *check.parameters;
}

std::variant<qint64, RegistrationOutcome> drawCustomerNumber(ServiceSession &session)
{
    QString serverMessage;
    try {
        // Makes two tries. A number counts only when the call succeeds and AID parses as an
        // integer of 0 or more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const SysCommProxy::GetAutoNumberIDResult reply = session.sysComm.GetAutoNumberID(session.guid, kCustomerCounter, 0);
            bool isNumber = false;
            const qint64 number = reply.AID.toLongLong(&isNumber);
            if (reply.Result && isNumber && number >= 0)
                return number;
            serverMessage = reply.ErrMsg;
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmCreateUser.GetAutoNumberID") + textOf(error));
        // The outcome shows only text 1002, and the exception's text goes to the log.
        return refused(LanguageText(1002));
    }
    // When both tries fail, the result is a Notice rather than an Error. It carries the server's
    // last message, or text 1002 when the server gave none.
    return RegistrationOutcome{RegistrationOutcome::Kind::Notice, serverMessage.isEmpty() ? LanguageText(1002) : serverMessage, {}};
}

RegistrationOutcome saveAccount(ServiceSession &session, const QByteArray &templatePacket, const RegistrationForm &form,
                                const RegistrationParameters &parameters, qint64 customerNumber)
{
    ClientDataSet record;
    record.SetData(templatePacket);
    AppendAccountRecord(record, form, parameters, customerNumber, QDateTime::currentDateTime());
    // If no change was recorded, there is nothing to send.
    if (record.ChangeCount() == 0)
        return refused(LanguageText(1004));
    // Only the record's delta, the appended row, is sent.
    const SysCommProxy::GetSvrDataByIDResult reply = session.sysComm.GetSvrDataByID(session.guid, kAccountSave, record.Delta());
    if (!reply.Result)
        return refused(LanguageText(1004) + reply.ErrMsg);
    const QString userId = NumbersFor(parameters, customerNumber).userId;
    return {RegistrationOutcome::Kind::Registered, FormatText(LanguageText(2001), {userId, userId.toUpper()}), userId};
}

}  // namespace

std::optional<FormField> FirstInvalidField(const RegistrationForm &form)
{
    // The checks run in form order, and the first failing field is reported.
    if (form.SName.isEmpty())
        return FormField::SName;
    if (form.Area.isEmpty())
        return FormField::Area;
    // size() counts UTF-16 units, so this needs exactly 18 of them.
    if (form.IDCard.size() != kIdCardLength)
        return FormField::IDCard;
    // The search starts at index 1, so "@x" fails while "a@" passes.
    if (form.Email.indexOf(QLatin1Char('@'), 1) < 0)
        return FormField::Email;
    if (form.Address.isEmpty())
        return FormField::Address;
    if (form.Tel.isEmpty())
        return FormField::Tel;
    if (form.Mobile.size() != kMobileLength)
        return FormField::Mobile;
    return std::nullopt;
}

int FieldErrorText(FormField field)
{
    // The text number is 2002 offset by the field's enum value.
    return 2002 + int(field);
}

ParameterCheck CheckRegistrationParameters(ClientDataSet &parameters)
{
    // Locate in parameterValue searches by PID.
    parameters.SetIndexFieldNames(QStringLiteral("PID"));
    RegistrationParameters found;
    // A missing 1006 is accepted. Only a value that is present and not 1 refuses with text 2009.
    if (const auto open = parameterValue(parameters, "1006"); open && open->trimmed().toInt() != 1)
        return {std::nullopt, LanguageText(2009)};
    if (const auto prefix = parameterValue(parameters, "1003"))
        found.userIdPrefix = prefix->toUpper();
    const auto companyId = parameterValue(parameters, "1008");
    // If 1008 is present but empty, the refusal is 2010. If 1008 is absent, the last check gives
    // 2000.
    if (companyId) {
        found.companyId = *companyId;
        if (found.companyId.isEmpty())
            return {std::nullopt, LanguageText(2010)};
    }
    const auto guides = parameterValue(parameters, "1045");
    if (guides) {
        const QString trimmed = guides->trimmed();
        // The guide is the text before the first comma, so "G1,G2" gives "G1". A value with no
        // comma, such as "G1", leaves the guide empty and refuses. A missing 1045 is accepted.
        if (trimmed.contains(QLatin1Char(',')))
            found.defaultGuide = trimmed.section(QLatin1Char(','), 0, 0);
        if (found.defaultGuide.isEmpty())
            return {std::nullopt, QStringLiteral("System does not set the default Guide")};
    }
    if (found.companyId.isEmpty())
        return {std::nullopt, LanguageText(2000)};
    return {found, {}};
}

AccountNumbers NumbersFor(const RegistrationParameters &parameters, qint64 customerNumber)
{
    // For example, prefix "MN", company "C" and number 2001 give the user "MN2001" and the company
    // number "C2001". The password digest is hashed from the user id.
    const QString number = QString::number(customerNumber);
    const QString userId = parameters.userIdPrefix + number;
    return {userId, parameters.companyId + number, HashPassword(userId)};
}

void AppendAccountRecord(ClientDataSet &record, const RegistrationForm &form, const RegistrationParameters &parameters,
                         qint64 customerNumber, const QDateTime &openedAt)
{
    const AccountNumbers numbers = NumbersFor(parameters, customerNumber);
    const std::pair<const char *, QVariant> values[] = {
        {"SName", form.SName},
        {"Area", form.Area},
        {"IDCard", form.IDCard},
        {"Email", form.Email},
        {"Address", form.Address},
        {"Tel", form.Tel},
        {"Mobile", form.Mobile},
        {"custid", customerNumber},
        {"compid", numbers.companyId},
        {"parentid", parameters.companyId},
        {"userid", numbers.userId},
        {"password", numbers.passwordDigest},
        {"itype", 0},
        {"dtopen", openedAt},
        {"iusertype", 2},
        {"state", 1},
        {"balance", 0},
        {"Guide", parameters.defaultGuide},
        {"ULEVEL", 0},
        {"UPULEVEL", 0},
        {"checksum", QStringLiteral("MNZC")},
    };
    // The row's fields come from the template packet set into the record. Post records the row as
    // one change.
    record.Append();
    for (const auto &[name, value] : values)
        record.FieldByName(QString::fromLatin1(name)).SetValue(value);
    record.Post();
}

ServiceAccount ReadServiceAccount(const IniFile &customIni)
{
    return {customIni.ReadString(kRegister, QStringLiteral("user"), kDefaultServiceUser),
            customIni.ReadString(kRegister, QStringLiteral("password"), kDefaultServicePassword)};
}

RegistrationOutcome RegisterPracticeAccount(const TSysInfoRecord &simulatedSystem, const ServiceAccount &service,
                                            const QUuid &clientId, const QByteArray &templatePacket,
                                            const RegistrationForm &form)
{
    try {
        // The session is built inside the try, so its destructor logs out whether the steps return
        // or throw.
        ServiceSession session(simulatedSystem, clientId);
        if (std::optional<RegistrationOutcome> failedLogin = session.logIn(service))
            return *failedLogin;
        const auto parameters = readParameters(session);
        if (const auto *stop = std::get_if<RegistrationOutcome>(&parameters))
            return *stop;
        const auto customerNumber = drawCustomerNumber(session);
        if (const auto *stop = std::get_if<RegistrationOutcome>(&customerNumber))
            return *stop;
        return saveAccount(session, templatePacket, form, std::get<RegistrationParameters>(parameters), std::get<qint64>(customerNumber));
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmCreateUser.btnCommitClick") + textOf(error));
        return refused(LanguageText(1004) + textOf(error));
    }
}
