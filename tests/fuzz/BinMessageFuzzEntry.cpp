#include "tests/fuzz/BinMessageFuzzEntry.h"

#include "wire/BinMessageError.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"

namespace {

struct ReadMessage {
    BinMessage message;
    QVariantList values;
};

// The values after the names, read as variants up to the first that is none.
ReadMessage readAsVariants(QByteArrayView bytes)
{
    BinMessageReader reader(bytes);
    ReadMessage read{reader.message(), {}};
    try {
        while (!reader.atEnd())
            read.values.append(reader.readVariant());
    } catch (const BinMessageError &) {
        // the rest is no variant; the values before it still count
    }
    return read;
}

QByteArray written(const ReadMessage &read)
{
    BinMessageWriter writer(read.message);
    for (const QVariant &value : read.values)
        writer.writeVariant(value);
    return writer.bytes();
}

}  // namespace

bool FuzzBinMessage(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReadMessage read;
    QByteArray first;
    try {
        read = readAsVariants(bytes);
        first = written(read);
    } catch (const BinMessageError &) {
        return true;  // refused input, or names GBK cannot hold again, are expected outcomes
    }
    try {
        const ReadMessage again = readAsVariants(first);
        return again.message == read.message && again.values.size() == read.values.size() && written(again) == first;
    } catch (const BinMessageError &) {
        return false;
    }
}
