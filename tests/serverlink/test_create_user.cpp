// The practice account registration with real widgets against the sandbox server: a new
// account that logs in and reaches the login window, the checks of the form, the refusals the
// registration parameters and the server give, an unreachable server and the service account's
// setting.

#include "dataset/ClientDataSet.h"
#include "serverlink/AccountRegistration.h"
#include "serverlink/UDM.h"
#include "serverlink/ui/UCreateUser.h"
#include "serverlink/ui/ULogin.h"
#include "shell/Installation.h"
#include "shell/TextFormat.h"
#include "shell/ULanguage.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/EventWait.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Accepts every message box that opens and keeps its text.
class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        // Polls every 10 ms for a modal message box. It records the box's text and accepts it, so
        // the box's own event loop returns and the test goes on. Modal widgets that are not a
        // QMessageBox, such as a dialog opened with exec, are left open. The catcher is a fixture
        // member, so it is active for the whole test.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The text is kept before accept closes the box, so texts holds every caught box
                // in the order the boxes opened.
                texts.append(box->text());
                box->accept();
            }
        });
        timer.start();
    }
    // Only ever grows. submit notes its size before a click and treats any later entry as that
    // click's answer.
    QStringList texts;

private:
    // A member rather than a local, so polling lasts as long as the catcher and stops when it is
    // destroyed.
    QTimer timer;
};

// The account record's structure, as the installation's "MNcust.dat" carries it.
void writeRegistrationTemplate(const QString &path)
{
    // String fields carry their width; fields made by typed get size 0. Both leave the last two
    // FieldDef members empty.
    const auto text = [](const char *name, int size) { return FieldDef{QString::fromLatin1(name), FieldType::String, size, {}, {}}; };
    const auto typed = [](const char *name, FieldType type) { return FieldDef{QString::fromLatin1(name), type, 0, {}, {}}; };
    // Saved at the path the window reads when it opens. WithoutTheTemplateNothingCanBeSubmitted
    // shows that, without this file, the window reports it missing and disables submitting.
    ClientDataSet record;
    record.CreateDataSet({typed("custid", FieldType::Integer), text("compid", 30), text("parentid", 30), text("userid", 20),
                          text("password", 32), typed("itype", FieldType::Integer), typed("dtopen", FieldType::DateTime),
                          typed("iusertype", FieldType::Integer), typed("state", FieldType::Integer),
                          typed("balance", FieldType::Float), text("Guide", 20), typed("ULEVEL", FieldType::Integer),
                          typed("UPULEVEL", FieldType::Integer), text("checksum", 20), text("SName", 50), text("Area", 40),
                          text("IDCard", 20), text("Email", 60), text("Address", 100), text("Tel", 30), text("Mobile", 20)});
    record.SaveToFile(path);
}

// Each value passes the window's checks: an 18-character id card (15 and 19 characters are
// refused), an e-mail with an @ not at the start, and an 11-digit mobile. Tests change one field
// at a time from here.
RegistrationForm validForm()
{
    return {QStringLiteral("王芳"), QStringLiteral("上海"), QStringLiteral("31010119900101123X"), QStringLiteral("wf@example.com"),
            QStringLiteral("人民路1号"), QStringLiteral("021-5550123"), QStringLiteral("13800138000")};
}

class CreateUserWindow : public testing::Test {
protected:
    // Language is a global that the windows read their captions through. TearDown deletes it once
    // both windows are gone.
    void SetUp() override
    {
        Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
        ASSERT_TRUE(Language->loaded());
        // Writes the practice system's record with the sandbox's real HTTP port, so a submission
        // reaches the running server.
        writeSimulatedSystem(sandbox.httpPort());
        writeRegistrationTemplate(installation.file(kRegistrationTemplateFile));
        // Clearing the record lets the first test tell that opening the window loaded the practice
        // record, because the port only matches again if it did.
        SysInfo = TSysInfoRecord{};  // the window must make the practice system's record current
    }
    void TearDown() override
    {
        // The create window was given the login window, so it is destroyed first. Neither window
        // outlives Language.
        window.reset();
        login.reset();
        delete Language;
        Language = nullptr;
    }

    void writeSimulatedSystem(quint16 httpPort)
    {
        // PointSysInfoAt fills SysInfo for channel type 0. Only the port is then replaced, so a
        // test can pass an unusable port such as 1 and leave the rest valid.
        PointSysInfoAt(sandbox, 0);
        SysInfo.httpServer.port = httpPort;
        ASSERT_TRUE(fixtures::writeFile(installation.file(kSimulatedSysInfoFile), fixtures::sysInfoFile(SysInfo)));
    }

    TfrmCreateUser &open()
    {
        // The login window is built first because the create window takes a pointer to it. A
        // registered account's number and password are put into that login window.
        login = std::make_unique<TfrmLogin>(dm, installation.binDir());
        window = std::make_unique<TfrmCreateUser>(installation.binDir(), login.get());
        window->show();
        return *window;
    }

    void fill(const RegistrationForm &form)
    {
        window->edtSName->setText(form.SName);
        window->edtArea->setText(form.Area);
        window->edtIDCard->setText(form.IDCard);
        window->edtEmail->setText(form.Email);
        window->edtAddress->setText(form.Address);
        window->edtTel->setText(form.Tel);
        window->edtMobile->setText(form.Mobile);
    }

    // Submits `form` and returns the text of the message box the submission ends with.
    QString submit(const RegistrationForm &form)
    {
        // Opens the window on the first submission only. Later submissions in one test reuse the
        // same window, with its focus and button state carried over.
        TfrmCreateUser &create = window ? *window : open();
        fill(form);
        // Counting before the click makes a box left over from an earlier submission not count as
        // this one's answer.
        const qsizetype before = boxes.texts.size();
        QTest::mouseClick(create.btnCommit, Qt::LeftButton);
        // Waits both for a new box and for busy() to end, so the window has finished its work
        // before the test reads its fields. On a time-out the placeholder text makes the EXPECT_EQ
        // fail visibly.
        if (!WaitUntil([&] { return boxes.texts.size() > before && !create.busy(); }))
            return QStringLiteral("<no message>");
        return boxes.texts.last();
    }

    qint64 customerCount()
    {
        qint64 count = 0;
        // The query runs through sandbox.run and the lambda writes into count by reference, so
        // count is read only after run returns.
        sandbox.run([&](SandboxServer &server) {
            count = server.database().value(QStringLiteral("SELECT COUNT(*) FROM customers"))->toLongLong();
        });
        return count;
    }

    void setParameter(const QString &pid, const std::optional<QString> &value)
    {
        sandbox.run([&](SandboxServer &server) {
            // A value updates the existing row, and an UPDATE on a missing row changes nothing.
            // std::nullopt deletes the row, which is why the refusal test inserts 1008 again.
            if (value)
                server.database().exec(QStringLiteral("UPDATE sysparams SET pvalue = ? WHERE pid = ?"), {*value, pid});
            else
                server.database().exec(QStringLiteral("DELETE FROM sysparams WHERE pid = ?"), {pid});
        });
    }

    TempInstallation installation;
    RunningSandbox sandbox;
    TDM dm;
    MessageBoxCatcher boxes;
    std::unique_ptr<TfrmLogin> login;
    std::unique_ptr<TfrmCreateUser> window;
};

// Registers one account end to end: its number and password in both windows, a login over the
// first transport, an order, and the server's customer row.
TEST_F(CreateUserWindow, ARegisteredAccountLogsInTradesAndFillsTheLoginWindow)
{
    const quint16 httpPort = sandbox.httpPort();
    const QString message = submit(validForm());
    // The record is packed, and EXPECT_EQ takes its arguments by reference, which cannot bind to a
    // packed field. So the port is copied first.
    const auto currentPort = SysInfo.httpServer.port;  // a copy: the record is packed
    EXPECT_EQ(currentPort, httpPort) << "the practice system's record is the current one";
    const QString userId = window->edtUserID->text();
    ASSERT_TRUE(userId.startsWith(QStringLiteral("MN"))) << qPrintable(message);
    // Text 2001 is filled with the user id twice, once as the account and once as the password;
    // edtPW holding the id confirms the second.
    EXPECT_EQ(message, FormatText(LanguageText(2001), {userId, userId}));
    EXPECT_EQ(window->edtPW->text(), userId);
    EXPECT_FALSE(window->btnCommit->isEnabled());

    // The login window is filled after the message box, so this waits for its account field
    // instead of reading it at once.
    ASSERT_TRUE(WaitUntil([&] { return login->edtCustID->text() == userId; }));
    EXPECT_EQ(login->edtpassword->text(), userId);
    EXPECT_EQ(login->cbbType->currentIndex(), 0) << "模拟账户";

    SandboxClient client(sandbox, kTransports[0]);
    const SysLoginProxy::LoginResult reply = client.login(userId, userId, true);
    ASSERT_TRUE(reply.Result) << qPrintable(reply.AErrMsg);
    ClientDataSet account;
    account.SetData(reply.AData.toByteArray());
    // Strips the two-character "MN" prefix, for example MN2001 gives "2001". The server's custid
    // is this bare number.
    const QString number = userId.mid(2);
    EXPECT_EQ(account.FieldByName("custid").AsString(), number);
    EXPECT_EQ(account.FieldByName("itype").AsInteger(), 0);
    EXPECT_EQ(account.FieldByName("iusertype").AsInteger(), 2);

    // And trades at once: a 100 up order on gold for five minutes.
    ClientDataSet order = client.table("888800");
    // The 888800 table supplies the order's structure. Delta() then carries only this appended row
    // to 888802.
    order.Append();
    order.FieldByName("custid").SetValue(number.toInt());
    order.FieldByName("symbol").SetValue(1);
    order.FieldByName("FrameData").SetValue(5);
    order.FieldByName("itype").SetValue(1);
    order.FieldByName("amount").SetValue(100.0);
    order.Post();
    const SysCommProxy::GetSvrDataByIDResult placed = client.save("888802", order.Delta());
    ASSERT_TRUE(placed.Result) << qPrintable(placed.ErrMsg);
    EXPECT_EQ(client.table("888801").RecordCount(), 1);
    // The practice account starts with 10000, and the 100 order leaves 9900.
    EXPECT_DOUBLE_EQ(client.table("888Q03").FieldByName("balance").AsFloat(), 10000 - 100);
    sandbox.run([&](SandboxServer &server) {
        const QVariantList row = server.database().rows(QStringLiteral("SELECT compid, parentid, guide, checksum, sname, mobile FROM customers"
                                                                       " WHERE userid = ?"), {userId}).value(0);
        ASSERT_EQ(row.size(), 6);
        // The company id is the company parameter "8" followed by the number, for example "82001".
        // This matches NumbersFor below.
        EXPECT_EQ(row[0].toString(), QStringLiteral("8") + number);
        EXPECT_EQ(row[1].toString(), QStringLiteral("8"));
        // Parameter 1045 holds "2001,演示推荐人", and the guide is the part before the comma.
        EXPECT_EQ(row[2].toLongLong(), 2001) << "the default guide of \"1045\"";
        EXPECT_EQ(row[3].toString(), QStringLiteral("MNZC"));
        EXPECT_EQ(row[4].toString(), validForm().SName);
        EXPECT_EQ(row[5].toString(), validForm().Mobile);
    });
}

TEST_F(CreateUserWindow, EachInvalidFieldIsNamedAndFocused)
{
    // field and edit are member pointers. One table row thus names both the form value to spoil
    // and the line edit that must get the focus.
    struct Case {
        const char *what;
        QString RegistrationForm::*field;
        QString value;
        int text;
        QLineEdit *TfrmCreateUser::*edit;
    };
    const Case cases[] = {
        {"no name", &RegistrationForm::SName, QString(), 2002, &TfrmCreateUser::edtSName},
        {"no area", &RegistrationForm::Area, QString(), 2003, &TfrmCreateUser::edtArea},
        {"15-character id card", &RegistrationForm::IDCard, QStringLiteral("310101900101123"), 2004, &TfrmCreateUser::edtIDCard},
        {"19-character id card", &RegistrationForm::IDCard, QStringLiteral("31010119900101123X1"), 2004, &TfrmCreateUser::edtIDCard},
        {"e-mail without @", &RegistrationForm::Email, QStringLiteral("wf.example.com"), 2005, &TfrmCreateUser::edtEmail},
        {"e-mail beginning with @", &RegistrationForm::Email, QStringLiteral("@example.com"), 2005, &TfrmCreateUser::edtEmail},
        {"no address", &RegistrationForm::Address, QString(), 2006, &TfrmCreateUser::edtAddress},
        {"no telephone", &RegistrationForm::Tel, QString(), 2007, &TfrmCreateUser::edtTel},
        {"10-digit mobile", &RegistrationForm::Mobile, QStringLiteral("1380013800"), 2008, &TfrmCreateUser::edtMobile},
    };
    const qint64 customers = customerCount();
    // Opened once, so every case is submitted through the same window. Each case must reset its
    // focus and message.
    TfrmCreateUser &create = open();
    for (const Case &invalid : cases) {
        RegistrationForm form = validForm();
        // Starts from a valid form so that exactly one field is wrong and its own text must come
        // back.
        form.*invalid.field = invalid.value;
        EXPECT_EQ(submit(form), LanguageText(invalid.text)) << invalid.what;
        EXPECT_EQ(create.focusWidget(), create.*invalid.edit) << invalid.what;
    }
    RegistrationForm twoWrong = validForm();
    twoWrong.Area.clear();
    twoWrong.Mobile.clear();
    // Area comes before Mobile in the form, so only the area's text 2003 is shown.
    EXPECT_EQ(submit(twoWrong), LanguageText(2003)) << "the first in the form's order";
    // None of the refused submissions may add a customer.
    EXPECT_EQ(customerCount(), customers);
}

TEST_F(CreateUserWindow, TheRegistrationParametersAndTheServerRefuseWithTheirTexts)
{
    struct Case {
        const char *what;
        QString pid;
        std::optional<QString> value;
        QString text;
    };
    // The first three refusals use caption texts. The two guide refusals use a literal English
    // text.
    const Case cases[] = {
        {"registration closed", QStringLiteral("1006"), QStringLiteral("0"), LanguageText(2009)},
        {"empty company id", QStringLiteral("1008"), QString(), LanguageText(2010)},
        {"no company id", QStringLiteral("1008"), std::nullopt, LanguageText(2000)},
        {"guide without a comma", QStringLiteral("1045"), QStringLiteral("2001"), QStringLiteral("System does not set the default Guide")},
        {"guide empty before its comma", QStringLiteral("1045"), QStringLiteral(" ,演示推荐人"), QStringLiteral("System does not set the default Guide")},
    };
    const qint64 customers = customerCount();
    for (const Case &refusal : cases) {
        // Every case first restores all three parameters, because the previous case broke one of
        // them.
        setParameter(QStringLiteral("1006"), QStringLiteral("1"));
        setParameter(QStringLiteral("1008"), QStringLiteral("8"));
        setParameter(QStringLiteral("1045"), QStringLiteral("2001,演示推荐人"));
        // "no company id" deletes row 1008, and the UPDATE above cannot bring it back, so the row
        // is inserted again when missing.
        sandbox.run([](SandboxServer &server) {
            server.database().exec(QStringLiteral("INSERT OR IGNORE INTO sysparams (pid, pname, pvalue) VALUES ('1008', '公司编号', '8')"));
        });
        setParameter(refusal.pid, refusal.value);
        EXPECT_EQ(submit(validForm()), refusal.text) << refusal.what;
        // After a refusal the commit button must be enabled again, so the user can correct the
        // form and resubmit.
        EXPECT_TRUE(window->btnCommit->isEnabled()) << refusal.what;
    }
    EXPECT_EQ(customerCount(), customers);

    // Repairs the guide, which the last case left without a comma, so only the duplicate account
    // can cause the refusal.
    setParameter(QStringLiteral("1045"), QStringLiteral("2001,演示推荐人"));
    // With the counter at 2000, the expected refusal names account MN2001, which the save finds
    // already present.
    sandbox.run([](SandboxServer &server) { server.database().exec(QStringLiteral("UPDATE counters SET value = 2000 WHERE name = 'customer'")); });
    EXPECT_EQ(submit(validForm()), LanguageText(1004) + QStringLiteral("账户ID MN2001 已存在")) << "the save refused";
    EXPECT_EQ(customerCount(), customers);
}

TEST_F(CreateUserWindow, AnUnreachableServerIsReportedAndTheWindowStaysUsable)
{
    // Port 1 replaces the HTTP port in the practice record, so the window's connection fails.
    writeSimulatedSystem(1);
    const QString message = submit(validForm());
    EXPECT_TRUE(message.startsWith(LanguageText(2022))) << qPrintable(message);
    EXPECT_TRUE(window->btnCommit->isEnabled());
    EXPECT_TRUE(window->btnCancel->isEnabled());
    // The status label is cleared after the failure, as well as both buttons being enabled again.
    EXPECT_TRUE(window->lblState->text().isEmpty());
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CreateUserWindow, TheServiceAccountComesFromCustomIni)
{
    // A [register] section with a password but no user makes the server refuse the service login.
    // The text is 2021 followed by the server's reason.
    installation.write(QStringLiteral("Custom.ini"), "[register]\npassword=0000000000000000\n");
    EXPECT_EQ(submit(validForm()), LanguageText(2021) + QStringLiteral("用户名或密码错误"));

    // With both a user and a password given, the same submission registers an account.
    installation.write(QStringLiteral("Custom.ini"), "[register]\nuser=9998\npassword=7c300aa4e7c87d5f\n");
    const QString message = submit(validForm());
    const QString userId = window->edtUserID->text();
    EXPECT_FALSE(userId.isEmpty());
    EXPECT_EQ(message, FormatText(LanguageText(2001), {userId, userId}));
}

TEST_F(CreateUserWindow, WithoutTheTemplateNothingCanBeSubmitted)
{
    QFile::remove(installation.file(kRegistrationTemplateFile));
    open();
    // The missing-file box is caught asynchronously, so the test waits for it before reading its
    // text.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Missing system files ") + installation.file(kRegistrationTemplateFile)))
        << qPrintable(boxes.texts[0]);
    EXPECT_FALSE(window->btnCommit->isEnabled());
}

TEST_F(CreateUserWindow, EveryCaptionIsTranslated)
{
    // Switched before open so the window builds its captions in English.
    Language->SetLanguage(TLanguage::English);
    TfrmCreateUser &create = open();
    EXPECT_EQ(create.windowTitle(), QStringLiteral("Registration"));
    for (QWidget *component : create.findChildren<QWidget *>()) {
        const bool captioned = qobject_cast<QLabel *>(component) || qobject_cast<QPushButton *>(component);
        // Labels and buttons tagged kUntranslatedTag are skipped. Every other caption must have a
        // text in English.
        if (captioned && Tag(*component) != kUntranslatedTag) {
            EXPECT_FALSE(component->property("text").toString().isEmpty()) << qPrintable(component->objectName());
        }
    }
    EXPECT_EQ(create.btnCommit->text(), QStringLiteral("Submit"));
}

TEST_F(CreateUserWindow, TheLoginWindowOpensItThroughTheRegistry)
{
    RegisterLoginForm(dm, installation.binDir());
    // The login window is kept in the fixture's login member, so TearDown destroys it.
    TfrmLogin &loginWindow = *(login = std::make_unique<TfrmLogin>(dm, installation.binDir()));
    loginWindow.show();
    bool opened = false;
    // Fires inside the modal loop that the press on lblRegister starts. Rejecting the dialog ends
    // that loop, so mousePress returns and opened can be checked.
    QTimer::singleShot(0, [&] {
        if (auto *create = qobject_cast<TfrmCreateUser *>(QApplication::activeModalWidget())) {
            opened = true;
            create->reject();
        }
    });
    QTest::mousePress(loginWindow.lblRegister, Qt::LeftButton);
    EXPECT_TRUE(opened);
    // Once the dialog is closed, OpenForm finds no CreateUser form, which is read as the form
    // having been freed.
    EXPECT_EQ(TMiddle::instance().OpenForm(FormName::CreateUser), nullptr) << "and is freed once closed";
}

TEST(AccountNumbers, ThePrefixAndCompanyIdFrameTheCustomerNumber)
{
    // For number 1234: the user id is prefix "MN" + "1234", and the company id is "8" + "1234".
    // The password digest is that of the user id, because a new account's password is its own id.
    const AccountNumbers numbers = NumbersFor({QStringLiteral("MN"), QStringLiteral("8"), QStringLiteral("2001")}, 1234);
    EXPECT_EQ(numbers.userId, QStringLiteral("MN1234"));
    EXPECT_EQ(numbers.companyId, QStringLiteral("81234"));
    EXPECT_EQ(numbers.passwordDigest, HashPassword(QStringLiteral("MN1234")));
}

}  // namespace
