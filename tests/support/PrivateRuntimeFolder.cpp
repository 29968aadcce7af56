#include "tests/support/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QString kNamePrefix = QStringLiteral("zor-test-runtime-");

bool isTestRuntimeFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.fileName().startsWith(kNamePrefix) && info.isDir() && info.ownerId() == ::getuid();
}

}  // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder()
{
    if (isTestRuntimeFolder(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))))
        return;
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + kNamePrefix + QStringLiteral("XXXXXX"));
    if (!m_folder->isValid())
        return;  // Qt then warns as before; the test below says so
    QFile::setPermissions(m_folder->path(), kOwnerOnly);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder->path()));
}

// Here rather than in an area's tests: this file is linked into every test program with its main,
// so each program checks its own folder.
TEST(TestProgram, RunsWithARuntimeFolderOfItsOwn)
{
    const QString folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    EXPECT_TRUE(isTestRuntimeFolder(folder)) << "made for the tests: " << folder.toStdString();
    EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), kOwnerOnly);
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), info.absoluteFilePath());
}
