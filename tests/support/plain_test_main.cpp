// Main of the test programs that need neither event loops nor widgets.

#include "tests/support/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const PrivateRuntimeFolder runtimeFolder;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
