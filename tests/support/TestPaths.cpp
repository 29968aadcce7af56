/*
 * Builds every path from the running program's resolved location, read through /proc/self/exe, and
 * recomputes it on each call.
 */
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The build folder: the parent of the folder of the running program.
QDir BuildDir()
{
    // canonicalFilePath resolves the /proc/self/exe link to the real program. The parent of that
    // program's folder is the build folder.
    QDir dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    dir.cdUp();
    return dir;
}

}  // namespace

QString BuiltFile(const QString &name)
{
    return BuildDir().filePath(QStringLiteral("bin/") + name);
}

QString TestSource(const QString &relativePath)
{
    return BuildDir().filePath(QStringLiteral("test-sources/") + relativePath);
}

QString ProjectSource(const QString &relativePath)
{
    const QFileInfo testSources(BuildDir().filePath(QStringLiteral("test-sources")));
    // The link's target is the source tree's tests/ folder, and relativePath is joined to that
    // folder's parent.
    return QFileInfo(testSources.symLinkTarget()).dir().filePath(relativePath);
}
