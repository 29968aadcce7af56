#pragma once
// A request the sandbox refuses: its text is what the client sees as the server's message.

#include <QString>

#include <stdexcept>

class SandboxError : public std::runtime_error {
public:
    explicit SandboxError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};
