#pragma once
// A sandbox server and a data module pointed at it, in the language of the seeded accounts: the
// ground of the tests that log in for real. The language is dropped and the data module
// destroyed after each test.

#include "serverlink/UDM.h"
#include "tests/sandbox/RunningSandbox.h"

#include <gtest/gtest.h>

#include <memory>

// Loads the language pack in Simplified Chinese, the language of the seeded accounts, and points
// the installation's system information at `sandbox`; LeaveSandbox drops the pack again.
void EnterSandbox(const RunningSandbox &sandbox);
void LeaveSandbox();

// Logs `dm` in as the seeded real account (ZR1001) and makes it the session's user.
testing::AssertionResult LogInAsRealUser(TDM &dm);

class SandboxDataModule : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RunningSandbox sandbox;
    std::unique_ptr<TDM> dm = std::make_unique<TDM>();
};
