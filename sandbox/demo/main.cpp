// zor-demo: the terminal of a demo installation against a sandbox server of its own, as the
// menu entry "zor 演示" starts it. See DemoRun.h.

#include "sandbox/demo/DemoRun.h"
#include "shell/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

// An XDG base directory: the variable when it is an absolute path, else the default below HOME.
QString BaseDirectory(const QProcessEnvironment &environment, const char *variable, const char *belowHome)
{
    const QString value = environment.value(QLatin1String(variable));
    return QDir::isAbsolutePath(value) ? value : QDir(QDir::homePath()).filePath(QLatin1String(belowHome));
}

}  // namespace

int main(int argc, char **argv)
{
    if (PrintVersionWhenAsked(argc, argv, "zor-demo"))
        return 0;
    QCoreApplication application(argc, argv);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString cache = BaseDirectory(environment, "XDG_CACHE_HOME", ".cache");
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    DemoPlaces places;
    places.programDir = QCoreApplication::applicationDirPath();
    places.shippedDir = QDir::cleanPath(QDir(places.programDir).filePath(QStringLiteral("../share/zor-sandbox")));
    places.installDir = QDir(cache).filePath(QStringLiteral("zor-demo"));
    places.runtimeBase = QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() ? runtime : cache;
    return RunDemo(places);
}
