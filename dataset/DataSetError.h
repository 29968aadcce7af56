#pragma once
// The errors of client datasets. Every message says what is wrong and where.

#include <QString>

#include <stdexcept>

// A wrong use of a dataset or a value its field cannot hold.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Bytes that are no data packet this program reads, or a table that cannot be written as one.
class DataPacketError : public DataSetError {
public:
    using DataSetError::DataSetError;
};
