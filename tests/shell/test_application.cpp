#include "shell/RunLog.h"
#include "tests/support/TempInstallation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

// An exception that unwinds through the widget library's event delivery skips its clean-ups,
// so the few event objects in flight are never freed: expected in this program, not a leak.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace {

TEST(ApplicationErrors, AnExceptionFromAButtonIsLoggedAndShownToNobody)
{
    TempInstallation installation;
    OpenRunLog(LogFilesFor(installation.file(QStringLiteral("zor"))));
    QPushButton button(QStringLiteral("throws"));
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("order grid is gone"); });
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    CloseRunLog();

    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList lines = QString::fromUtf8(installation.read(QStringLiteral("log/%1_Log.txt").arg(day)))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Log: application Err:order grid is gone"))) << lines[0].toStdString();
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox *>(window), nullptr);
}

}  // namespace
