// Which layout is in force for programs in a folder, where each user's installation is, which
// of two files of the same name the programs read, and where the run log goes: on real folder
// trees shaped as a build's bin/ and as a package's PREFIX/bin and PREFIX/share/zor.

#include "shell/Installation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary root. Every path is built under it, so located folders can be
// compared exactly with path() results.
class InstallationLayoutTest : public testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(root.path()).filePath(relative); }
    // Creates any missing parent folders before the file. An ASSERT in this void helper returns
    // only from the helper, not from the calling test.
    void write(const QString &relative, const QByteArray &content = "x") const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Holds only the variables given, so the host's own HOME, XDG_DATA_HOME or ZOR_INSTALLATION
    // cannot change the located folders.
    static QProcessEnvironment environment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        QProcessEnvironment made;
        for (const auto &[name, value] : values)
            made.insert(QLatin1String(name), value);
        return made;
    }

    QTemporaryDir root;
};

// LGpack.lg beside the programs makes the layout portable. Programs, shipped files and user files
// then all live in the program folder, and because the user folder is the program folder, the
// programs count as updatable.
TEST_F(InstallationLayoutTest, AFolderWithTheLanguagePackIsPortable)
{
    write(QStringLiteral("build/bin/LGpack.lg"));
    // Even beside a share/zor: the files beside the programs win.
    write(QStringLiteral("build/share/zor/LGpack.lg"));
    const Installation found = LocateInstallation(path("build/bin"), environment({{"HOME", path("home")}}));
    EXPECT_EQ(found.layout, InstallationLayout::Portable);
    EXPECT_EQ(found.programDir, path("build/bin"));
    EXPECT_EQ(found.shippedDir, path("build/bin"));
    EXPECT_EQ(found.userDir, path("build/bin"));
    EXPECT_TRUE(found.ProgramsUpdatable());
}

// Here the folder has neither a language pack beside it nor a share/zor with one, and it still
// counts as portable.
TEST_F(InstallationLayoutTest, AProgramFolderWithoutFilesBesideOrBelowShareIsPortable)
{
    write(QStringLiteral("copy/zor"));
    const Installation found = LocateInstallation(path("copy"), environment({{"HOME", path("home")}}));
    EXPECT_EQ(found.layout, InstallationLayout::Portable);
    EXPECT_EQ(found.userDir, path("copy"));
}

TEST_F(InstallationLayoutTest, PackagedProgramsReadShareZorAndKeepTheUsersInstallationInTheXdgDataFolder)
{
    write(QStringLiteral("usr/share/zor/LGpack.lg"));
    struct Case {
        const char *what;
        QProcessEnvironment environment;
        QString userDir;
    };
    // With share/zor holding the pack beside bin, the layout is packaged. Each case gives one
    // source for the user's folder: an absolute XDG_DATA_HOME plus zor, HOME/.local/share/zor when
    // XDG_DATA_HOME is unset or relative, or ZOR_INSTALLATION with its trailing slash dropped.
    const Case cases[] = {
        {"XDG_DATA_HOME", environment({{"HOME", path("home")}, {"XDG_DATA_HOME", path("data")}}), path("data/zor")},
        {"no XDG_DATA_HOME", environment({{"HOME", path("home")}}), path("home/.local/share/zor")},
        {"a relative XDG_DATA_HOME is ignored", environment({{"HOME", path("home")}, {"XDG_DATA_HOME", "data"}}),
         path("home/.local/share/zor")},
        {"ZOR_INSTALLATION", environment({{"HOME", path("home")}, {"ZOR_INSTALLATION", path("demo/")}}), path("demo")},
    };
    for (const Case &testCase : cases) {
        const Installation found = LocateInstallation(path("usr/bin"), testCase.environment);
        EXPECT_EQ(found.layout, InstallationLayout::Packaged) << testCase.what;
        EXPECT_EQ(found.programDir, path("usr/bin")) << testCase.what;
        EXPECT_EQ(found.shippedDir, path("usr/share/zor")) << testCase.what;
        EXPECT_EQ(found.userDir, testCase.userDir) << testCase.what;
        // The check runs in every case, so no packaged layout may report its programs as
        // updatable.
        EXPECT_FALSE(found.ProgramsUpdatable()) << testCase.what;
    }
}

// ZOR_INSTALLATION moves only the user's folder, and HOME is not needed for this. Shipped files
// still come from beside the programs, and since programs and user folder now differ, updating is
// off.
TEST_F(InstallationLayoutTest, ZorInstallationNamesTheUsersInstallationOfAPortableOneToo)
{
    write(QStringLiteral("build/bin/LGpack.lg"));
    const Installation found = LocateInstallation(path("build/bin"), environment({{"ZOR_INSTALLATION", path("demo")}}));
    EXPECT_EQ(found.layout, InstallationLayout::Portable);
    EXPECT_EQ(found.shippedDir, path("build/bin"));
    EXPECT_EQ(found.userDir, path("demo"));
    EXPECT_FALSE(found.ProgramsUpdatable()) << "the programs are not in the user's installation";
}

// FileToRead prefers the user's copy and falls back to the shipped copy, sub-paths included. A
// name present in neither place resolves to the user's installation.
TEST_F(InstallationLayoutTest, TheUsersFileTakesPrecedenceOverTheShippedOne)
{
    write(QStringLiteral("usr/share/zor/LGpack.lg"));
    write(QStringLiteral("usr/share/zor/Chart.ind"), "shipped");
    write(QStringLiteral("usr/share/zor/manual/zh.html"), "shipped");
    write(QStringLiteral("home/.local/share/zor/Chart.ind"), "the user's");
    const Installation found = LocateInstallation(path("usr/bin"), environment({{"HOME", path("home")}}));
    EXPECT_EQ(found.FileToRead("Chart.ind"), path("home/.local/share/zor/Chart.ind"));
    EXPECT_EQ(found.FileToRead("manual/zh.html"), path("usr/share/zor/manual/zh.html"));
    EXPECT_EQ(found.FileToRead("sysinfo.qv"), path("home/.local/share/zor/sysinfo.qv"))
        << "a file found nowhere belongs in the user's installation, where the operator puts it";
}

// In the portable layout the run log folder is log beside bin, one level up, while the debug log
// named after the program sits in bin itself. In the packaged layout both sit in the user's
// installation. An empty environment is enough for the portable case.
TEST_F(InstallationLayoutTest, TheRunLogIsBesideThePortableProgramsAndInThePackagedUsersInstallation)
{
    write(QStringLiteral("build/bin/LGpack.lg"));
    write(QStringLiteral("usr/share/zor/LGpack.lg"));
    const Installation portable = LocateInstallation(path("build/bin"), {});
    EXPECT_EQ(portable.LogFilesOf("zor").runLogDir, path("build/log"));
    EXPECT_EQ(portable.LogFilesOf("zor").debugLogFile, path("build/bin/zor.log"));
    const Installation packaged = LocateInstallation(path("usr/bin"), environment({{"HOME", path("home")}}));
    EXPECT_EQ(packaged.LogFilesOf("client").runLogDir, path("home/.local/share/zor/log"));
    EXPECT_EQ(packaged.LogFilesOf("client").debugLogFile, path("home/.local/share/zor/client.log"));
}

}  // namespace
