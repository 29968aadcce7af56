// Main of the test programs that need widgets: the terminal's own application object on the
// offscreen platform, whose one screen has the size of the virtual screen the windows are looked
// at on (1600 by 1000), so that what a window fits on that screen is tested too.

#include "shell/ui/Application.h"
#include "tests/support/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

void useTheVirtualScreensSize()
{
    const QString config = QDir(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))).filePath(QStringLiteral("offscreen-screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;  // the platform's own screen then
    file.write(R"({"screens": [{"name": "virtual", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

}  // namespace

int main(int argc, char **argv)
{
    const PrivateRuntimeFolder runtimeFolder;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useTheVirtualScreensSize();
    TApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
