/*
 * Wraps zlib to inflate one whole stream under a size cap and to deflate a buffer in one call.
 * inflate feeds all input at once and grows the output chunk by chunk.
 */
#include "wire/ZlibStream.h"

#include <zlib.h>

namespace zlibstream {

static_assert(kDefaultLevel == Z_DEFAULT_COMPRESSION && kBestLevel == Z_BEST_COMPRESSION);

namespace {

constexpr qsizetype kChunk = 64 * 1024;

// Owns an inflate state for the length of one call.
class Inflater {
public:
    Inflater() { m_ok = inflateInit(&m_stream) == Z_OK; }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    bool ok() const { return m_ok; }
    z_stream &stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

}  // namespace

std::optional<QByteArray> inflate(QByteArrayView stream, qsizetype maxSize)
{
    Inflater inflater;
    if (!inflater.ok())
        return std::nullopt;
    z_stream &z = inflater.stream();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = uInt(stream.size());
    QByteArray output;
    int status = Z_OK;
    while (status == Z_OK) {
        // The output grows with what the stream yields, never with what it claims.
        const qsizetype done = output.size();
        // The output may run one byte past maxSize, so exceeding the limit can be told apart from
        // reaching it exactly.
        if (done >= maxSize + 1)
            return std::nullopt;
        output.resize(std::min(done + kChunk, maxSize + 1));
        z.next_out = reinterpret_cast<Bytef *>(output.data() + done);
        z.avail_out = uInt(output.size() - done);
        status = ::inflate(&z, Z_NO_FLUSH);
        // Trims the unused tail so the next round writes right after the real output.
        output.resize(output.size() - qsizetype(z.avail_out));
    }
    // A stream that did not finish, leftover input, or the extra byte each mean failure.
    if (status != Z_STREAM_END || z.avail_in != 0 || output.size() > maxSize)
        return std::nullopt;
    return output;
}

QByteArray deflate(QByteArrayView bytes, int level)
{
    // compressBound gives the largest size compress2 can need, so one call suffices, and size then
    // holds the real length.
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray output(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(output.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()), level);
    output.resize(qsizetype(size));
    return output;
}

}  // namespace zlibstream
