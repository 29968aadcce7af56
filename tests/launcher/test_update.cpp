// The update run against a real FTP server on loopback: what is replaced, what is skipped, what
// stops the run, and that a failed, wrong or unsigned download never touches the installation;
// the launcher's window, which starts the terminal and says when the server could not be reached.

#include "launcher/UpdateRun.h"
#include "launcher/ui/UUpdate.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "sysinfo/SysInfo.h"
#include "tests/support/EventWait.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The login the FTP server is started with. `settings()` passes the same pair, so the logins in
// these tests succeed unless a case changes one of them.
const QString kUser = QStringLiteral("zorupdate");
const QString kPassword = QStringLiteral("plimsoxtarun");
// The manifest's file name at the server's root, beside the zor/ folder it describes.
const QString kManifest = QStringLiteral("zor.cds");

// The update server: Debian's FTP server library serving a temporary folder.
class FtpServer {
public:
    // Starts ftpd.py with python3. A `cutSuffix` is passed on as --cut, which the tests use to
    // have downloads of files ending in it cut short.
    explicit FtpServer(const QString &directory, const QString &cutSuffix = {})
    {
        QStringList arguments{TestSource(QStringLiteral("launcher/ftpd.py")), "--directory", directory, "--user", kUser, "--password", kPassword};
        if (!cutSuffix.isEmpty())
            arguments << "--cut" << cutSuffix;
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The script's first output line is taken as its port. If nothing arrives within 20 s, the
        // port stays 0 and every run against this server fails to connect.
        if (m_process.waitForReadyRead(20000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~FtpServer()
    {
        // Killing the server and then waiting keeps it from outliving the test that started it.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// A loopback port nothing listens on: one the system has just handed out, closed again.
int ClosedLoopbackPort()
{
    // Listening on port 0 lets the system pick a free port. Closing it again leaves a port that
    // nothing listens on; the function returns 0 if listen fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so nested paths such as pictures/logo.bmp can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal failure here only returns from this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so a comparison with the expected
    // bytes fails cleanly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The files to publish sit in zor/ under the server root. The manifest is written to the
        // root beside that folder.
        updates = QDir(serverRoot.path()).filePath(QStringLiteral("zor"));
        QDir().mkpath(updates);
        // Every test starts with the installed terminal reading "old terminal". This is what lets
        // the tests tell whether it was replaced.
        WriteFile(installation.file(QStringLiteral("zor")), "old terminal");
    }

    // Publishes the server's files below zor/ with a manifest, as an operator does.
    void publish(const QStringList &extraArguments = {})
    {
        // --folder zor/ becomes the prefix of each entry's remote path (see the test at the end of
        // UpdateRunTest). `extraArguments` such as --sign go before the two positional arguments:
        // the folder to scan and the manifest to write.
        const ToolRun made = RunTool("mkmanifest", QStringList{"--folder", "zor/"} + extraArguments
                                                       + QStringList{updates, QDir(serverRoot.path()).filePath(kManifest)});
        ASSERT_EQ(made.exitCode, 0) << qPrintable(made.err);
    }

    UpdateSettings settings(const FtpServer &server) const
    {
        UpdateSettings made;
        made.installDir = installation.binDir();
        made.host = QStringLiteral("127.0.0.1");
        made.port = server.port();
        made.manifestName = kManifest;
        made.user = kUser;
        made.password = kPassword;
        return made;
    }

    // Runs the update; returns the messages shown and counts the transfers.
    QStringList run(const UpdateSettings &with)
    {
        QStringList messages;
        // Collects every message shown, and adds one to `transfers` per transfer callback. The
        // other two observer callbacks are left empty. `transfers` is never reset here, so it adds
        // up across runs until a test zeroes it.
        UpdateObserver observer{[&](const QString &text) { messages.append(text); }, [&](qint64) { ++transfers; }, {}, {}};
        // The outcome is kept so that tests can compare it after each run.
        outcome = UpdateRun(with, observer).Run();
        return messages;
    }

    QString installed(const QString &name) const { return installation.file(name); }

    TempInstallation installation;
    QTemporaryDir serverRoot;
    QString updates;
    int transfers = 0;
    std::optional<UpdateOutcome> outcome;
};

TEST_F(UpdateRunTest, OutOfDateFilesAreReplacedAndUpToDateOnesLeftAlone)
{
    // The terminal changes and pictures/logo.bmp is new. Chart.ind is given the same bytes as the
    // installed copy, so it counts as up to date.
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    WriteFile(QDir(updates).filePath("Chart.ind"), "<indicators/>");
    WriteFile(QDir(updates).filePath("pictures/logo.bmp"), "BM...");
    WriteFile(installed("Chart.ind"), "<indicators/>");
    QDir().mkpath(installed("pictures"));
    // The installed terminal is made executable first, so the test can check that replacing it
    // keeps that permission.
    QFile::setPermissions(installed("zor"), QFile::permissions(installed("zor")) | QFileDevice::ExeOwner);
    publish();
    FtpServer server(serverRoot.path());

    EXPECT_EQ(run(settings(server)), (QStringList{"Connect to server...", "Checking for application update...", "Check finished."}));
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("new terminal"));
    EXPECT_EQ(ReadFile(installed("pictures/logo.bmp")), QByteArray("BM..."));
    EXPECT_EQ(transfers, 3) << "the manifest and the two changed files; Chart.ind was up to date";
    EXPECT_TRUE(QFile::permissions(installed("zor")) & QFileDevice::ExeOwner) << "the terminal can still run";
    // Replacing files must leave no temporary, backup or hidden file in the installation.
    EXPECT_TRUE(QDir(installation.binDir()).entryList({"*.tmp", "*~", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateRunTest, AFileMissingOnTheServerIsSkippedAndTheOthersUpdated)
{
    WriteFile(QDir(updates).filePath("a.txt"), "a");
    WriteFile(QDir(updates).filePath("b.txt"), "b");
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    publish();
    // Removing a.txt after publishing leaves a manifest that names a file the server no longer
    // has.
    QFile::remove(QDir(updates).filePath("a.txt"));
    FtpServer server(serverRoot.path());
    run(settings(server));
    EXPECT_FALSE(QFileInfo::exists(installed("a.txt")));
    EXPECT_EQ(ReadFile(installed("b.txt")), QByteArray("b"));
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("new terminal"));
}

TEST_F(UpdateRunTest, NothingIsUpdatedWithoutAWholeManifestOrALogin)
{
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    publish();
    // Every case runs against this server, which cuts files ending in .cds short; only the first
    // case downloads the published manifest.
    FtpServer server(serverRoot.path(), ".cds");
    struct Case {
        const char *what;
        UpdateSettings with;
        UpdateOutcome outcome;
        QString lastMessage;
    };
    // Each case starts from the same settings and differs in one field, set just below. Manifest
    // problems still end as Checked. A refused login or a closed port ends as ServerUnreachable,
    // having shown only the connect message.
    Case cases[] = {
        {"a manifest cut short", settings(server), UpdateOutcome::Checked, "Check finished."},
        {"no manifest", settings(server), UpdateOutcome::Checked, "Check finished."},
        {"a refused login", settings(server), UpdateOutcome::ServerUnreachable, "Connect to server..."},
        {"a closed port", settings(server), UpdateOutcome::ServerUnreachable, "Connect to server..."},
    };
    cases[1].with.manifestName = QStringLiteral("missing.cds");
    cases[2].with.password = QStringLiteral("wrong");
    cases[3].with.port = ClosedLoopbackPort();
    for (const Case &expected : cases) {
        // `last()` is the final message the run showed.
        EXPECT_EQ(run(expected.with).last(), expected.lastMessage) << expected.what;
        EXPECT_EQ(outcome, expected.outcome) << expected.what;
        EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal")) << expected.what;
    }
}

TEST_F(UpdateRunTest, ACutOffOrWrongDownloadLeavesTheOldFileAndStopsTheRun)
{
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    WriteFile(QDir(updates).filePath("zz.txt"), "later");
    publish();
    {
        // The block stops the cutting server before the normal one starts on the same root.
        FtpServer cutting(serverRoot.path(), "zor");
        run(settings(cutting));
        EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal")) << "cut off";
        // The run stops at the file that failed, so zz.txt is expected never to be installed.
        EXPECT_FALSE(QFileInfo::exists(installed("zz.txt"))) << "the run stopped at the failed file";
    }
    // The server's file changes after publishing, so its checksum no longer matches the
    // manifest's.
    WriteFile(QDir(updates).filePath("zor"), "tampered terminal!!");
    FtpServer server(serverRoot.path());
    run(settings(server));
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal")) << "a checksum that is not the manifest's";
    // Only the terminal itself may carry "zor" in its name afterwards; a leftover partial download
    // would make two.
    EXPECT_TRUE(QDir(installation.binDir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("zor")).size() == 1)
        << "no temporary file is left behind";
}

TEST_F(UpdateRunTest, ManifestNamesOutsideTheInstallationAreRefused)
{
    // The first three names climb out of the installation, start at the root, or start at a drive.
    // Only "zor" lies inside it, hence one entry and three refusals.
    const QList<ManifestEntry> entries{{"../escaped.txt", "zor/x.txt", FileCheckSum(QString())},
                                       {"/etc/escaped.txt", "zor/x.txt", QString()},
                                       {"C:/escaped.txt", "zor/x.txt", QString()},
                                       {"zor", "zor/zor", QString()}};
    WriteFile(QDir(updates).filePath("x.txt"), "x");
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    // The manifest is built straight from entries, so it can hold names outside the installation.
    QByteArray manifest = UpdateManifest::ToBytes(entries);
    WriteFile(QDir(serverRoot.path()).filePath(kManifest), manifest);
    const UpdateManifest read = UpdateManifest::FromBytes(manifest);
    EXPECT_EQ(read.entries.size(), 1);
    EXPECT_EQ(read.refusals.size(), 3);
    FtpServer server(serverRoot.path());
    run(settings(server));
    // The refused "../escaped.txt" must not appear beside the installation folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(installation.binDir()).filePath("../escaped.txt")));
}

TEST_F(UpdateRunTest, WithASigningKeyOnlyASignedManifestCounts)
{
    QTemporaryDir keys;
    const QString keyFile = keys.filePath("update.key");
    // keygen writes the key file and prints the public key as hex on stdout.
    const ToolRun keygen = RunTool("mkmanifest", {"keygen", keyFile});
    ASSERT_EQ(keygen.exitCode, 0) << qPrintable(keygen.err);
    const QString publicKey = QString::fromLatin1(keygen.out).trimmed();
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    publish();  // unsigned
    FtpServer server(serverRoot.path());
    UpdateSettings signedOnly = settings(server);
    signedOnly.signingKey = manifestsignature::PublicKeyFromHex(publicKey);
    // An empty key would mean the hex could not be read, and the checks below would then prove
    // nothing about signatures.
    ASSERT_FALSE(signedOnly.signingKey.isEmpty());

    run(signedOnly);
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal")) << "unsigned";

    // The manifest is signed, then one byte is appended so the signature no longer matches its
    // contents.
    publish({"--sign", keyFile});
    QFile manifest(QDir(serverRoot.path()).filePath(kManifest));
    ASSERT_TRUE(manifest.open(QIODevice::Append));
    manifest.write("x");
    manifest.close();
    run(signedOnly);
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal")) << "tampered";

    // Publishing again writes a fresh signed manifest with nothing appended.
    publish({"--sign", keyFile});
    run(signedOnly);
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("new terminal")) << "signed";
}

TEST_F(UpdateRunTest, SettingsComeFromTheRecordAndCustomIni)
{
    // The record starts zeroed; only the update fields are set. Custom.ini supplies the user and a
    // signkey that is not a readable key.
    TSysInfoRecord record{};
    fixtures::setText(record.updateHost, QStringLiteral("127.0.0.1"));
    record.updatePort = 2121;
    fixtures::setText(record.terminalManifest, QStringLiteral("zor.cds"));
    fixtures::setText(record.adminManifest, QStringLiteral("zor_admin.cds"));
    installation.write(QStringLiteral("Custom.ini"), "[update]\nuser=operator\nsignkey=not a key\n");
    const UpdateSettings read = UpdateSettings::For(installation.portable(), record, IniFile(installation.file("Custom.ini")));
    EXPECT_EQ(read.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(read.port, 2121);
    EXPECT_EQ(read.manifestName, QStringLiteral("zor.cds"));
    EXPECT_EQ(read.user, QStringLiteral("operator"));
    // Custom.ini names no password, so the default applies, which is the same as kPassword.
    EXPECT_EQ(read.password, kPassword) << "the default";
    EXPECT_FALSE(read.signingKey.isEmpty()) << "a key that cannot be read still demands a signature";

    // The manifest chosen follows the program found in the installation. With zor removed and
    // zor_admin present it is the admin manifest; with neither present it is empty.
    QFile::remove(installed("zor"));
    WriteFile(installed("zor_admin"), "admin");
    EXPECT_EQ(UpdateSettings::For(installation.portable(), record, IniFile(installation.file("Custom.ini"))).manifestName,
              QStringLiteral("zor_admin.cds"));
    QFile::remove(installed("zor_admin"));
    EXPECT_TRUE(UpdateSettings::For(installation.portable(), record, IniFile(installation.file("Custom.ini"))).manifestName.isEmpty());
}

TEST_F(UpdateRunTest, AManifestNamesFilesRelativeToItsFolderHoweverTheFolderIsGiven)
{
    WriteFile(QDir(updates).filePath("pictures/logo.bmp"), "BM...");
    // mkmanifest runs from the server root with a relative folder. The current folder is restored
    // before the ASSERT, so a failure cannot leave it changed for later tests.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(serverRoot.path()));
    const ToolRun made = RunTool("mkmanifest", {"--folder", "zor/", "zor", kManifest});
    QDir::setCurrent(previous);
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.err);
    const UpdateManifest manifest = UpdateManifest::FromBytes(ReadFile(QDir(serverRoot.path()).filePath(kManifest)));
    ASSERT_EQ(manifest.entries.size(), 1);
    EXPECT_EQ(manifest.entries[0].name, QStringLiteral("pictures/logo.bmp"));
    EXPECT_EQ(manifest.entries[0].remotePath, QStringLiteral("zor/pictures/logo.bmp"));
    EXPECT_EQ(manifest.entries[0].checkSum, FileCheckSum(QDir(updates).filePath("pictures/logo.bmp")));
}

// The update of a packaged installation: the programs and their shipped files in folders the
// user cannot write, the update going into the user's installation of its own.
class PackagedUpdateTest : public UpdateRunTest {
protected:
    void SetUp() override
    {
        // Shipped files sit under packageRoot/share/zor. The run log is opened into the user
        // folder so that runLog() can read it.
        UpdateRunTest::SetUp();
        shipped = QDir(packageRoot.path()).filePath(QStringLiteral("share/zor"));
        WriteFile(QDir(shipped).filePath("Chart.ind"), "<indicators/>");
        WriteFile(QDir(shipped).filePath("manual/zh.html"), "old manual");
        OpenRunLog(LogFiles{QDir(userDir.path()).filePath("log"), QDir(userDir.path()).filePath("client.log")});
    }
    void TearDown() override
    {
        // Write permission is given back because the test makes these folders read only, and
        // QTemporaryDir could not remove them otherwise. TearDown runs before the members are
        // destroyed.
        CloseRunLog();
        for (const QString &folder : {shipped, QDir(shipped).filePath("manual")})
            QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
    }
    UpdateSettings packaged(const FtpServer &server) const
    {
        UpdateSettings made = settings(server);
        // Updates go into the user's folder. `shippedDir` holds the shipped copies, and programs
        // are not downloaded.
        made.installDir = userDir.path();
        made.shippedDir = shipped;
        made.programsUpdatable = false;
        return made;
    }
    QString runLog() const
    {
        const QDir logs(QDir(userDir.path()).filePath("log"));
        const QStringList days = logs.entryList(QDir::Files);
        // Reads the first log file by name, or gives an empty string when none was written.
        return days.isEmpty() ? QString() : QString::fromUtf8(ReadFile(logs.filePath(days.first())));
    }

    QTemporaryDir packageRoot;
    QTemporaryDir userDir;
    QString shipped;
};

TEST_F(PackagedUpdateTest, ChangedFilesGoIntoTheUsersInstallationAndProgramsAreLeftToThePackageManager)
{
    WriteFile(QDir(updates).filePath("zor"), "new terminal");
    WriteFile(QDir(updates).filePath("Chart.ind"), "<indicators/>");
    WriteFile(QDir(updates).filePath("manual/zh.html"), "new manual");
    WriteFile(QDir(updates).filePath("fxgz.rtf"), "{\\rtf1 notice}");
    publish();
    // The shipped files are read only, as in /usr.
    for (const QString &folder : {QDir(shipped).filePath("manual"), shipped})
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    FtpServer server(serverRoot.path());

    run(packaged(server));
    const QDir user(userDir.path());
    EXPECT_EQ(ReadFile(user.filePath("manual/zh.html")), QByteArray("new manual"));
    EXPECT_EQ(ReadFile(user.filePath("fxgz.rtf")), QByteArray("{\\rtf1 notice}"));
    // The shipped Chart.ind matches the manifest, so no user copy is made.
    EXPECT_FALSE(QFileInfo::exists(user.filePath("Chart.ind"))) << "the shipped one is up to date";
    EXPECT_FALSE(QFileInfo::exists(user.filePath("zor"))) << "programs come from the package manager";
    EXPECT_EQ(ReadFile(installed("zor")), QByteArray("old terminal"));
    EXPECT_EQ(ReadFile(QDir(shipped).filePath("manual/zh.html")), QByteArray("old manual"));
    EXPECT_EQ(transfers, 3) << "the manifest, the manual and the notice";
    EXPECT_TRUE(runLog().contains("update: \"zor\" is a program, which the package manager brings; not updated")) << qPrintable(runLog());

    // The user's own file is the one compared from now on.
    WriteFile(user.filePath("Chart.ind"), "<indicators>mine</indicators>");
    // Zeroed because run() keeps adding to it.
    transfers = 0;
    run(packaged(server));
    EXPECT_EQ(ReadFile(user.filePath("Chart.ind")), QByteArray("<indicators/>"));
    // The user's Chart.ind differs from the manifest, so it is now compared and replaced instead
    // of the shipped copy.
    EXPECT_EQ(transfers, 2) << "the manifest and the user's out-of-date Chart.ind";
}

// The launcher's window on an installation whose terminal is a script that leaves its arguments.
class LauncherWindowTest : public UpdateRunTest {
protected:
    void SetUp() override
    {
        UpdateRunTest::SetUp();
        // The terminal is a shell script that writes its arguments to arguments.txt beside itself.
        WriteFile(installed("zor"), "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n");
        QFile::setPermissions(installed("zor"), QFile::permissions(installed("zor")) | QFileDevice::ExeOwner);
        publish();
    }

    // Runs the window to its end against the update server on `port`; true when it ended.
    bool runWindow(int port)
    {
        TSysInfoRecord record{};
        fixtures::setText(record.updateHost, QStringLiteral("127.0.0.1"));
        record.updatePort = port;
        fixtures::setText(record.terminalManifest, kManifest);
        // The launcher finds the server and the manifest through this sysinfo.qv.
        installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record));

        window = std::make_unique<TFrmUpdate>(installation.portable());
        // A window that is not ready makes runWindow return false, which fails the calling test's
        // ASSERT.
        if (!window->ready())
            return false;
        bool finished = false;
        // Connected before show() starts the window. At the finish it records whether the notice
        // was visible.
        QObject::connect(window.get(), &TFrmUpdate::finished, [&] {
            finished = true;
            noticeShownAtStart = window->lblNotice->isVisible();
        });
        window->show();
        // Waits up to 30 s for the window to finish.
        return WaitUntil([&] { return finished; }, 30000);
    }

    bool terminalStartedWithItsSwitch() const
    {
        // echo "$@" writes the arguments and a newline, so "-REDUZ\n" means the terminal got
        // exactly that one switch.
        return WaitUntil([&] { return ReadFile(installed("arguments.txt")) == "-REDUZ\n"; });
    }

    std::unique_ptr<TFrmUpdate> window;
    bool noticeShownAtStart = false;
};

TEST_F(LauncherWindowTest, AfterAnUpdateTheTerminalStartsWithItsSwitch)
{
    FtpServer server(serverRoot.path());
    ASSERT_TRUE(runWindow(server.port()));
    EXPECT_EQ(window->lblmsg->text(), QStringLiteral("Check finished."));
    EXPECT_FALSE(noticeShownAtStart);
    EXPECT_TRUE(terminalStartedWithItsSwitch());
}

TEST_F(LauncherWindowTest, AnUnreachableServerIsToldBeforeTheInstalledTerminalStarts)
{
    // A port with no listener makes the server unreachable, so the installed terminal starts
    // without an update.
    ASSERT_TRUE(runWindow(ClosedLoopbackPort()));
    EXPECT_TRUE(noticeShownAtStart) << "the notice is up when the terminal starts";
    EXPECT_TRUE(window->lblNotice->text().contains(QStringLiteral("无法连接更新服务器"))) << qPrintable(window->lblNotice->text());
    EXPECT_TRUE(window->lblNotice->text().contains(QStringLiteral("starting the installed version"))) << qPrintable(window->lblNotice->text());
    EXPECT_TRUE(window->lblmsg->text().isEmpty()) << "no progress line beside the notice";
    EXPECT_TRUE(terminalStartedWithItsSwitch());
}

}  // namespace
