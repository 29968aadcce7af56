/*
 * Passes an input when its plain text has no more characters than the document has bytes.
 */
#include "tests/fuzz/RtfFuzzEntry.h"

#include "shell/RtfText.h"

bool FuzzRtf(const std::uint8_t *data, std::size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    return RtfToText(document).size() <= document.size();
}
