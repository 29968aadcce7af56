#pragma once
// The demo data a new sandbox database starts with: products, periods, trading parameters, a
// small team of real accounts, a practice account, the registration service account, funds
// flow and broadcasts.

#include <QString>

class SandboxDatabase;

namespace demo {
// The accounts a demonstration logs in with.
inline const QString kRealUser = QStringLiteral("ZR1001");
inline const QString kPracticeUser = QStringLiteral("MN2001");
inline const QString kPassword = QStringLiteral("123456");
constexpr int kRealCustomer = 1001;
constexpr int kPracticeCustomer = 2001;
// The service account that opens practice accounts; its password is stored as it is sent.
inline const QString kServiceUser = QStringLiteral("9998");
inline const QString kServicePassword = QStringLiteral("7c2e85a1d04b96f3");
}  // namespace demo

// Dated by the machine's wall clock.
void SeedDemoData(SandboxDatabase &database);
// Moves the demo history's dates by `seconds`: a new database whose clock starts elsewhere than
// the machine's keeps its history just behind that clock.
void RedateDemoData(SandboxDatabase &database, qint64 seconds);
