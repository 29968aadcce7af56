#pragma once
// Opens the run log in a temporary folder for as long as it lives, so that a test can read
// what went to the debug log.

#include <QString>
#include <QTemporaryDir>

class DebugLogCapture {
public:
    DebugLogCapture();
    ~DebugLogCapture();
    DebugLogCapture(const DebugLogCapture &) = delete;
    DebugLogCapture &operator=(const DebugLogCapture &) = delete;

    // The log's lines without their time stamps.
    QStringList messages() const;

private:
    QTemporaryDir m_folder;
};
