/*
 * Points the run log at a temporary folder for the object's lifetime and reads the debug log back
 * from there.
 */
#include "tests/charts/DebugLogCapture.h"

#include "shell/RunLog.h"

#include <QFile>
#include <QStringList>

namespace {

const QString kDebugLogName = QStringLiteral("zor.log");

}  // namespace

DebugLogCapture::DebugLogCapture()
{
    OpenRunLog(LogFiles{m_folder.filePath(QStringLiteral("log")), m_folder.filePath(kDebugLogName)});
}

DebugLogCapture::~DebugLogCapture()
{
    CloseRunLog();
}

QStringList DebugLogCapture::messages() const
{
    QFile file(m_folder.filePath(kDebugLogName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        messages.append(line.section(QLatin1Char(';'), 1));
    return messages;
}
