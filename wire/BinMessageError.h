#pragma once
// Bytes that are no binary message this program reads, or a value that cannot be written as one.

#include <QString>

#include <stdexcept>

class BinMessageError : public std::runtime_error {
public:
    explicit BinMessageError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
