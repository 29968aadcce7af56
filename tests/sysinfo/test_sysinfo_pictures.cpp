// LoadImages and ReadSysInfoSections: the sections after the record.

#include "sysinfo/SysInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/SysInfoFixtures.h"

namespace {

using fixtures::head;
using fixtures::section;

// The references point at the shared samples, which are made once on first use.
const fixtures::SamplePicture &kBmp = fixtures::samplePicture("BMP");
const fixtures::SamplePicture &kIco = fixtures::samplePicture("ICO");
const fixtures::SamplePicture &kJpeg = fixtures::samplePicture("JPEG");

// kRecordHead is a well-formed record head with its record, the prefix that most cases build on.
const QByteArray kRecord = fixtures::recordBytes(fixtures::brandedRecord());
const QByteArray kRecordHead = head("", kSysInfoRecordSize) + kRecord;

// Pictures are compared by size alone, because each sample's size is its own and so tells which
// picture came back.
QList<QSize> sizesOf(const QList<QImage> &pictures)
{
    QList<QSize> sizes;
    for (const QImage &picture : pictures)
        sizes.append(picture.size());
    return sizes;
}

// The file goes into a fresh temporary folder that is removed on return. A failed write adds a
// test failure but still calls LoadImages.
QList<QImage> loadImages(const QByteArray &file)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("sysinfo.qv");
    if (!fixtures::writeFile(path, file))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return LoadImages(path);
}

TEST(LoadImages, DecodesEachKindInFileOrder)
{
    const QList<QImage> pictures =
        loadImages(kRecordHead + section("ICOmap", kIco.file) + section("Bitmap", kBmp.file) + section("jpeg", kJpeg.file));

    ASSERT_EQ(sizesOf(pictures), (QList<QSize>{kIco.size, kBmp.size, kJpeg.size}));
    // BMP and ICO keep exact colours. JPEG is lossy, so only a strong blue is required.
    EXPECT_EQ(pictures[0].pixelColor(3, 3), QColor(Qt::green));
    EXPECT_EQ(pictures[1].pixelColor(2, 1), QColor(Qt::red));
    EXPECT_GT(pictures[2].pixelColor(4, 4).blue(), 200);
}

TEST(LoadImages, RecordWithoutSectionsHasNoPictures)
{
    EXPECT_TRUE(loadImages(kRecordHead).isEmpty());
}

TEST(LoadImages, MissingFileHasNoPictures)
{
    // The temporary folder exists, but the file in it is never written.
    EXPECT_TRUE(LoadImages(QTemporaryDir().filePath("sysinfo.qv")).isEmpty());
}

struct SectionsCase {
    const char *name;
    QByteArray file;
    QList<QSize> pictures;
};

void PrintTo(const SectionsCase &tested, std::ostream *out) { *out << tested.name; }

// Unknown kinds and heads whose size is zero or negative are passed over, and so is a picture that
// will not decode. A kind ends at its NUL and is matched case-sensitively. A cut-off section, a
// partial head, or a size too large to skip ends the list but keeps the pictures before it. The
// record head's own size decides where sections start, even when it differs from the record's
// size. When the file cannot hold the bytes the record head claims, no pictures come back.
const SectionsCase kSectionsCases[] = {
    {"UnknownKindIsSkipped", kRecordHead + section("PNGmap", "0123456789") + section("Bitmap", kBmp.file), {kBmp.size}},
    {"ZeroSizeHeadCarriesNothing", kRecordHead + head("Bitmap", 0) + section("ICOmap", kIco.file), {kIco.size}},
    {"NegativeSizeHeadCarriesNothing", kRecordHead + head("jpeg", -5) + section("jpeg", kJpeg.file), {kJpeg.size}},
    {"KindEndsAtItsNul", kRecordHead + section(QByteArrayView("jpeg\0\x01", 6), kJpeg.file), {kJpeg.size}},
    {"KindIsCaseSensitive", kRecordHead + section("BITMAP", kBmp.file), {}},
    {"UndecodablePictureIsLeftOut", kRecordHead + section("Bitmap", "not a bitmap") + section("ICOmap", kIco.file),
     {kIco.size}},
    {"TruncatedLastSectionEndsTheList",
     kRecordHead + section("Bitmap", kBmp.file) + head("jpeg", kJpeg.file.size()) + kJpeg.file.chopped(1), {kBmp.size}},
    {"PartialHeadEndsTheList", kRecordHead + section("Bitmap", kBmp.file) + head("jpeg", 1).left(13), {kBmp.size}},
    {"LargestSizeEndsTheList",
     kRecordHead + section("ICOmap", kIco.file) + head("Bitmap", std::numeric_limits<qint64>::max()) + section("Bitmap", kBmp.file),
     {kIco.size}},
    {"LargerRecordHeadSkipsToThePictures",
     head("", kSysInfoRecordSize + 3) + kRecord + "xyz" + section("Bitmap", kBmp.file), {kBmp.size}},
    {"SmallerRecordHeadSkipsToThePictures", head("", 37) + kRecord.left(37) + section("ICOmap", kIco.file), {kIco.size}},
    {"UnreadableRecordHasNoPictures", head("", kSysInfoRecordSize + 1) + section("Bitmap", kBmp.file), {}},
};

class SectionsTest : public testing::TestWithParam<SectionsCase> {};

TEST_P(SectionsTest, LoadsThePicturesThatFollow)
{
    EXPECT_EQ(sizesOf(loadImages(GetParam().file)), GetParam().pictures);
}

INSTANTIATE_TEST_SUITE_P(SysInfoPictures, SectionsTest, testing::ValuesIn(kSectionsCases));

TEST(ReadSysInfoSections, ListsEveryHeadWithItsContent)
{
    // Four heads follow the record head, so the four entries show that the record head itself is
    // not listed.
    const QList<SysInfoSection> sections = ReadSysInfoSections(
        kRecordHead + section("PNGmap", "0123456789") + head("Bitmap", 0) + head("jpeg", -5) + section("ICOmap", kIco.file));

    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0].kind, "PNGmap");
    EXPECT_EQ(sections[0].content, "0123456789");
    EXPECT_EQ(sections[1].kind, "Bitmap");
    // A size is kept as written, even zero or negative, and such a section's content stays empty.
    EXPECT_EQ(sections[1].size, 0);
    EXPECT_TRUE(sections[1].content.isEmpty());
    EXPECT_EQ(sections[2].size, -5);
    EXPECT_TRUE(sections[2].content.isEmpty());
    EXPECT_EQ(sections[3].content, kIco.file);
}

}  // namespace
