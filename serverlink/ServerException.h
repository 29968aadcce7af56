#pragma once
// The server's answer to a call was an exception: its class name and its text. The text is the
// exception's message, so that callers show it and the session's check for a lost connection
// sees it as the server wrote it.

#include <QString>

#include <stdexcept>

class ServerException : public std::runtime_error {
public:
    ServerException(const QString &className, const QString &text)
        : std::runtime_error(text.toStdString())
        , m_className(className)
    {
    }

    const QString &className() const { return m_className; }

private:
    QString m_className;
};
