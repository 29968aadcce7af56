#pragma once
// The zlib streams of compressed messages.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace zlibstream {

// The bytes of one whole zlib stream that takes all of `stream`; nullopt when it is no such
// stream, when bytes follow its end, or when it would inflate beyond `maxSize`.
std::optional<QByteArray> inflate(QByteArrayView stream, qsizetype maxSize);
// zlib's levels: its default (6) and its best, the one the binary messages are compressed with.
constexpr int kDefaultLevel = -1;
constexpr int kBestLevel = 9;

QByteArray deflate(QByteArrayView bytes, int level);

}  // namespace zlibstream
