// Main of the test programs that need widgets: the terminal's own application object.

#include "shell/ui/Application.h"
#include "tests/support/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const PrivateRuntimeFolder runtimeFolder;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
