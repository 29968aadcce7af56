#pragma once
// The text of the ticker feed. The server streams lines ended by CR LF, CR or LF; a data line
// holds four fields: symbol, time (server-clock seconds), price and a second value. Fields are
// separated by runs of blanks (every byte up to and including the space); a field that begins
// with a double quote runs to the matching quote. Lines of another field count, and lines with
// ">" (the server's banners and prompts), are not ticks.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// One data line: its fields as received and their numbers.
struct FeedTick {
    QByteArrayView symbol;
    QByteArrayView time;
    QByteArrayView price;
    QByteArrayView second;
    qint64 timeValue = 0;
    double priceValue = 0;
    double secondValue = 0;
};

enum class FeedLineKind {
    Tick,
    Ignored,    // not four fields, or one holds ">"
    BadNumber,  // four fields, but the time is no 64-bit integer or a price no finite decimal number
};

// `line` without its end. The views of `tick` point into `line`.
FeedLineKind ParseFeedLine(QByteArrayView line, FeedTick &tick);

// Cuts the chunks of the stream into lines. A line that a chunk leaves unfinished waits for the
// chunk that ends it, so a line split by the network arrives whole. A line longer than
// kMaxLineLength is no tick and is skipped whole, so a peer that never ends its line costs no
// more than that.
class FeedLineReader {
public:
    static constexpr qsizetype kMaxLineLength = 4096;

    // The lines are read from `chunk` in place: it must stay valid until NextLine() has
    // returned nullopt or SkipCompleteLines() has been called.
    void Append(QByteArrayView chunk);
    // The next complete line, without its end; valid until the next call. Nullopt once only an
    // unfinished line (or nothing) is left, which is then kept for the next chunk.
    std::optional<QByteArrayView> NextLine();
    // Drops the complete lines not read yet and keeps the unfinished one.
    void SkipCompleteLines();
    // Forgets everything, as a new connection starts.
    void Reset();

private:
    void keepUnfinished(QByteArrayView rest);

    QByteArrayView m_chunk;
    qsizetype m_position = 0;
    QByteArray m_unfinished;  // the start of a line that earlier chunks left open
    QByteArray m_joinedLine;  // such a line once its chunk has ended it
    bool m_skippingLongLine = false;
};
