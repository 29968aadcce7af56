#pragma once
// Reading the system information file and the helpers both programs share with it.

#include "sysinfo/URecord.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

enum class SysInfoLoad {
    Loaded,      // the record was read
    Missing,     // no such file: the caller tells the user
    Unreadable,  // the file is shorter than its head claims or cannot be read; record untouched
};

// One section after the record, as stored.
struct SysInfoSection {
    QByteArray kind;  // the head's kind up to its first NUL
    qint64 size = 0;  // the head's size; content is empty when it is 0 or less
    QByteArray content;
};

// Reads the record of the file at `path` into `record`. Leaves `record` untouched unless
// the result is Loaded. A first head larger than the record: its first bytes are taken and
// the rest skipped; smaller: the remaining record bytes are zero.
SysInfoLoad LoadSysInfo(const QString &path, TSysInfoRecord &record);

// The pictures of the file at `path`, in file order: "Bitmap", "ICOmap" and "jpeg" sections
// that decode. Other kinds and empty heads are skipped; a damaged tail ends the list.
QList<QImage> LoadImages(const QString &path);

// The same two readers over file bytes already in memory.
bool ReadSysInfoRecord(const QByteArray &file, TSysInfoRecord &record);
QList<SysInfoSection> ReadSysInfoSections(const QByteArray &file);
QImage DecodePicture(const SysInfoSection &section);  // null for a kind that is no picture

// Where a section lies in the file.
struct SysInfoSectionPlace {
    TSysInfoHead head;  // its size in host byte order
    qsizetype contentOffset = 0;
    qsizetype contentSize = 0;  // the head's size, or 0 when that is 0 or less
};

// The file cut into its parts as the readers walk it: the first head, the record (stored at
// offset kSysInfoHeadSize in firstHead.size bytes), the complete sections, and from
// trailerOffset on the bytes that form no complete section.
struct SysInfoLayout {
    TSysInfoHead firstHead;
    QList<SysInfoSectionPlace> sections;
    qsizetype trailerOffset = 0;
};

// nullopt when the record cannot be read: no first head, or one whose size is negative or
// beyond the end of the file.
std::optional<SysInfoLayout> ReadSysInfoLayout(const QByteArray &file);

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scrambled text (pairs of hex digits) to plain bytes; throws DecodeError on an invalid pair.
QByteArray Decode(const QByteArray &scrambled);
// The inverse, as the operator tool writes it (upper-case hex digits).
QByteArray Encode(const QByteArray &plain);

// A record text field: its bytes up to the first NUL (or all of them), decoded, in Unicode.
QString DecodeField(const char *field, std::size_t capacity);
template <std::size_t N>
QString DecodeField(const char (&field)[N]) { return DecodeField(field, N); }

// Middle 16 hex digits of the MD5 of the text in the installation's code page.
QString HashPassword(const QString &text);
QString HashPassword(const QByteArray &bytes);

// Decimal concatenation of the four little-endian words of the file's MD5; empty on error.
QString FileCheckSum(const QString &path);
// The same text for an MD5 digest computed elsewhere (of bytes still arriving, for one).
QString CheckSumText(const QByteArray &md5Digest);
