/*
 * Splits one input into event messages and checks that joining and splitting again gives the same
 * list, then passes each message through eventComesBackTheSame. Input the splitter refuses and
 * messages the decoder refuses pass; a first encoding that will not decode, or re-encodes
 * differently, fails.
 */
#include "tests/fuzz/EventsDataFuzzEntry.h"

#include "wire/BinMessageError.h"
#include "wire/NotifyEvent.h"

namespace {

// One fixed client id, so both encodings of a message carry the same id and compare byte for byte.
const QUuid kClientId("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");

bool eventComesBackTheSame(const QByteArray &message)
{
    QByteArray first;
    try {
        first = notifyevent::encode(notifyevent::decode(message), kClientId);
    } catch (const BinMessageError &) {
        return true;  // refused messages are expected outcomes
    }
    try {
        return notifyevent::encode(notifyevent::decode(first), kClientId) == first;
    } catch (const BinMessageError &) {
        return false;
    }
}

}  // namespace

bool FuzzEventsData(const std::uint8_t *data, std::size_t size)
{
    QList<QByteArray> messages;
    try {
        messages = notifyevent::splitEventsData(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const BinMessageError &) {
        return true;
    }
    if (notifyevent::splitEventsData(notifyevent::joinEventsData(messages)) != messages)
        return false;
    for (const QByteArray &message : messages) {
        if (!eventComesBackTheSame(message))
            return false;
    }
    return true;
}
