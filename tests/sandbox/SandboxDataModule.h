#pragma once
// A sandbox server and a data module pointed at it, in the language of the seeded accounts: the
// ground of the tests that log in for real. The language is dropped and the data module
// destroyed after each test.

#include "serverlink/UDM.h"
#include "tests/sandbox/RunningSandbox.h"

#include <gtest/gtest.h>

#include <memory>

class SandboxDataModule : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RunningSandbox sandbox;
    std::unique_ptr<TDM> dm = std::make_unique<TDM>();
};
