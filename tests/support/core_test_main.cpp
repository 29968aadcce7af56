// The channels' threads run event loops, which need the application object.

#include "tests/support/PrivateRuntimeFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const PrivateRuntimeFolder runtimeFolder;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
