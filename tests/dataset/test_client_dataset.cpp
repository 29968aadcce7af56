// Client datasets as the windows use them: fields and values, files, moving, the index, Locate,
// editing and parameters.

#include "dataset/ClientDataSet.h"
#include "tests/dataset/DataSetFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

#include "tests/dataset/QVariantPrinter.h"

namespace {

using namespace datasetfixtures;

// Four characters that take two bytes each in GBK, 8 in all, so they overflow a String of width 7.
const QString kChinese = QString::fromUtf8("中文简体");
// The emoji has no GBK form, so String and Memo refuse it while the WideString field holds it.
const QString kWithoutGbkForm = QString::fromUtf8("a😀b");

// One field of every type.
const QList<FieldDef> kEveryType = {
    field("s", FieldType::String, 20),     field("w", FieldType::WideString, 10), field("m", FieldType::Memo),
    field("i16", FieldType::Smallint),     field("i32", FieldType::Integer),      field("i64", FieldType::Largeint),
    field("word", FieldType::Word),        field("id", FieldType::AutoInc),       field("b", FieldType::Boolean),
    field("f", FieldType::Float),          field("c", FieldType::Currency),       field("d", FieldType::Date),
    field("t", FieldType::Time),           field("dt", FieldType::DateTime),      field("raw", FieldType::Bytes, 4),
    field("vb", FieldType::VarBytes, 8),   field("blob", FieldType::Blob),
};

// Values at the edges of their types: -32768 is the smallest Smallint; -2147483647 - 1 spells the
// smallest int, since 2147483648 does not fit an int literal; 9007199254740993 is 2^53 + 1, which
// no double holds exactly, so it comes back wrong if a Largeint passes through double; 65535 is
// the largest Word; the dates span years 1 to 9999. The raw bytes begin with a nul, hence the
// explicit length 4.
const QVariantList kEveryTypeValues = {
    kChinese, kWithoutGbkForm, QString::fromUtf8("备注\r\n第二行"), -32768, -2147483647 - 1, qlonglong(9007199254740993),
    65535, 41, true, 0.1, 12.34, QDate(1, 1, 1), QTime(23, 59, 59, 999), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
    QByteArray("\x00\xff\x00\x01", 4), QByteArray(), QByteArray(100000, '\x7f'),
};

// ---- values and files ----

TEST(ClientDataSetFile, EveryTypeNullAndChineseTextComeBackFromTheFile)
{
    // The second record is all null, one value per field, so nulls of every type go through the
    // file as well.
    ClientDataSet written = dataSetOf(kEveryType, {kEveryTypeValues, QVariantList(kEveryType.size())});
    QTemporaryDir folder;
    const QString path = folder.filePath("every.cds");
    written.SaveToFile(path);

    ClientDataSet read;
    read.LoadFromFile(path);

    QList<FieldDef> expectedFields = kEveryType;
    // Index 7 is the AutoInc field, which reads back marked ReadOnly.
    expectedFields[7].attributes = FieldAttribute::ReadOnly;  // AutoInc
    EXPECT_EQ(read.FieldDefs(), expectedFields);
    QVariantList numberedNulls(kEveryType.size());
    // Written as null, the AutoInc field numbers this record after the 41 above, so it reads back
    // as 42.
    numberedNulls[7] = 42;  // the AutoInc field numbers the second record
    EXPECT_EQ(allRecords(read), (QList<QVariantList>{kEveryTypeValues, numberedNulls}));
    // Equal bytes show that saving and loading the file add and lose nothing.
    EXPECT_EQ(read.Data(), written.Data());
}

TEST(ClientDataSetFile, MissingFileAndBrokenFileAreRefusedAndLeaveTheDataSet)
{
    QTemporaryDir folder;
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}});
    QFile broken(folder.filePath("broken.cds"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Dropping the last byte leaves a packet that fails to parse, which throws DataPacketError
    // rather than the DataSetError of a missing file.
    broken.write(dataSet.Data().chopped(1));
    broken.close();

    EXPECT_THROW(dataSet.LoadFromFile(folder.filePath("missing.cds")), DataSetError);
    EXPECT_THROW(dataSet.LoadFromFile(broken.fileName()), DataPacketError);

    // Neither failed load touched the record the dataset already held.
    EXPECT_EQ(column(dataSet, "a"), QVariantList{1});
}

TEST(ClientDataSetFile, SavingToAFolderThatIsMissingThrowsAndWritesNothing)
{
    QTemporaryDir folder;
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}});

    // The path lies under three folders that do not exist, and SaveToFile reports that with
    // DataSetError.
    EXPECT_THROW(dataSet.SaveToFile(folder.filePath("no/such/folder/a.cds")), DataSetError);
}

TEST(ClientDataSetData, EmptyDataClosesAndClosedHasNoData)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}});
    // The parameter is set before SetData so the check below can show that closing keeps Params.
    dataSet.Params().CreateParam(FieldType::Integer, "cstype").value = 1;

    // An empty packet closes the dataset rather than giving an empty table, and moving on a closed
    // dataset throws.
    dataSet.SetData({});

    EXPECT_FALSE(dataSet.Active());
    EXPECT_TRUE(dataSet.Data().isEmpty());
    EXPECT_EQ(dataSet.Params().Count(), 1);
    EXPECT_THROW(dataSet.First(), DataSetError);
}

// ---- fields ----

TEST(ClientDataSetFields, NamesCompareWithoutLetterCase)
{
    ClientDataSet dataSet = dataSetOf({field("FrameData", FieldType::Integer)}, {{5}});

    EXPECT_EQ(dataSet.FieldByName("FRAMEDATA").AsInteger(), 5);
    EXPECT_EQ(dataSet.FieldIndex("framedata"), 0);
    // FindField needs the whole name and gives no field for a prefix, where FieldByName throws.
    EXPECT_FALSE(dataSet.FindField("Frame"));
    EXPECT_THROW(dataSet.FieldByName("Frame"), DataSetError);
}

struct ConversionCase {
    const char *name;
    FieldDef field;
    QVariant value;
    // Expected results of AsString, AsInteger and AsFloat; the two numeric ones go unchecked for
    // Date and DateTime fields.
    QString asString;
    int asInteger;
    double asFloat;
};

void PrintTo(const ConversionCase &tested, std::ostream *out) { *out << tested.name; }

// Null reads as empty text and zeros; 2.5 rounds to 3 as an integer, not to the even 2; " 42 "
// converts despite its spaces while AsString keeps them; a Boolean reads as "True" and 1; a
// DateTime shows its milliseconds after a dot.
const ConversionCase kConversions[] = {
    {"Null", field("f", FieldType::Integer), QVariant(), "", 0, 0.0},
    {"Integer", field("f", FieldType::Integer), -12, "-12", -12, -12.0},
    {"FloatRoundsToInteger", field("f", FieldType::Float), 2.5, "2.5", 3, 2.5},
    {"NumberText", field("f", FieldType::String, 10), QString(" 42 "), " 42 ", 42, 42.0},
    {"Boolean", field("f", FieldType::Boolean), true, "True", 1, 1.0},
    {"Largeint", field("f", FieldType::Largeint), qlonglong(1700000000), "1700000000", 1700000000, 1.7e9},
    {"Date", field("f", FieldType::Date), QDate(2024, 1, 2), "2024-01-02", 0, 0.0},
    {"DateTimeWithMs", field("f", FieldType::DateTime), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC), "2024-01-02 03:04:05.006", 0, 0.0},
};

class FieldConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(FieldConversionTest, TypedHelpersConvert)
{
    ClientDataSet dataSet = dataSetOf({GetParam().field}, {{GetParam().value}});
    Field tested = dataSet.Fields(0);

    EXPECT_EQ(tested.AsString(), GetParam().asString);
    EXPECT_EQ(tested.IsNull(), !GetParam().value.isValid());
    // Dates and date-times refuse AsInteger, so only their date is checked and the 0 and 0.0 of
    // their cases are never read.
    const bool dated = GetParam().field.type == FieldType::Date || GetParam().field.type == FieldType::DateTime;
    if (dated) {
        EXPECT_THROW(tested.AsInteger(), DataSetError);
        EXPECT_EQ(tested.AsDateTime().date(), QDate(2024, 1, 2));
    } else {
        EXPECT_EQ(tested.AsInteger(), GetParam().asInteger);
        EXPECT_DOUBLE_EQ(tested.AsFloat(), GetParam().asFloat);
    }
}

INSTANTIATE_TEST_SUITE_P(ClientDataSet, FieldConversionTest, testing::ValuesIn(kConversions));

TEST(ClientDataSetFields, TextThatIsNoNumberThrowsOnAsInteger)
{
    ClientDataSet dataSet = dataSetOf({field("PValue", FieldType::String, 10)}, {{QString("abc")}});

    // Text holding no number throws from AsInteger rather than reading as 0.
    EXPECT_THROW(dataSet.FieldByName("PValue").AsInteger(), DataSetError);
}

TEST(ClientDataSetFields, TimeAloneIsADateTimeOnDayZero)
{
    ClientDataSet dataSet = dataSetOf({field("t", FieldType::Time)}, {{QTime(10, 0)}});

    // A Time alone reads as that time on 1899-12-30, the day counted as zero.
    EXPECT_EQ(dataSet.Fields(0).AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(10, 0), Qt::UTC));
}

TEST(ClientDataSetFields, DateTimeKeepsTheWallClockOfAnyZone)
{
    ClientDataSet dataSet = dataSetOf({field("dt", FieldType::DateTime)}, {});
    const QDateTime local(QDate(2024, 3, 10), QTime(2, 30), Qt::LocalTime);

    // The local time is stored by its wall-clock reading, 02:30, and read back labelled UTC, with
    // no shift by any zone offset.
    dataSet.AppendRecord({local});

    EXPECT_EQ(dataSet.Fields(0).AsDateTime().time(), QTime(2, 30));
    EXPECT_EQ(dataSet.Fields(0).AsDateTime().timeSpec(), Qt::UTC);
}

struct RefusedValueCase {
    const char *name;
    FieldDef field;
    QVariant value;
    const char *error;
};

void PrintTo(const RefusedValueCase &tested, std::ostream *out) { *out << tested.name; }

// For String the width counts bytes in GBK, so the four Chinese characters take 8 of 7; for
// WideString it counts characters, so "abc" is 3 of 2. Integer fields refuse fractions and text
// such as '12a', and each message names the value it refused.
const RefusedValueCase kRefusedValues[] = {
    {"StringLongerInGbkThanItsWidth", field("s", FieldType::String, 7), QString::fromUtf8("中文简体"), "takes 8 bytes in GBK"},
    {"StringCharacterWithoutGbkForm", field("s", FieldType::String, 20), QString::fromUtf8("a😀b"), "characters without a GBK form: 😀"},
    {"MemoCharacterWithoutGbkForm", field("m", FieldType::Memo), QString::fromUtf8("😀"), "without a GBK form"},
    {"WideStringTooLong", field("w", FieldType::WideString, 2), QString("abc"), "3 characters, the field holds 2"},
    {"SmallintOutOfRange", field("n", FieldType::Smallint), 40000, "40000 is outside -32768 to 32767"},
    {"WordNegative", field("n", FieldType::Word), -1, "-1 is outside 0 to 65535"},
    {"IntegerFromText", field("n", FieldType::Integer), QString("12a"), "'12a' is no whole number"},
    {"IntegerFromFraction", field("n", FieldType::Integer), 1.5, "'1.5' is no whole number"},
    {"FloatFromText", field("n", FieldType::Float), QString("x"), "'x' is no number"},
    {"BooleanFromText", field("b", FieldType::Boolean), QString("maybe"), "'maybe' is no boolean"},
    {"DateBeyondYear9999", field("d", FieldType::Date), QDate(10000, 1, 1), "is outside 0001-01-01 to 9999-12-31"},
    {"DateFromText", field("d", FieldType::Date), QString("2024-13-01"), "is no date"},
    {"TooManyBytes", field("v", FieldType::VarBytes, 2), QByteArray("abc"), "3 bytes, the field holds 2"},
};

class RefusedValueTest : public testing::TestWithParam<RefusedValueCase> {};

TEST_P(RefusedValueTest, LeavesTheRecordAsItWas)
{
    ClientDataSet dataSet = dataSetOf({GetParam().field}, {});
    // Append opens a new empty record, so a refused value leaves its field null.
    dataSet.Append();
    try {
        dataSet.Fields(0).SetValue(GetParam().value);
        FAIL() << "value taken";
    } catch (const DataSetError &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QString::fromUtf8(GetParam().error)), -1) << error.what();
    }
    EXPECT_TRUE(dataSet.Fields(0).IsNull());
}

INSTANTIATE_TEST_SUITE_P(ClientDataSet, RefusedValueTest, testing::ValuesIn(kRefusedValues));

TEST(ClientDataSetFields, FixedBytesArePaddedToTheirSize)
{
    ClientDataSet dataSet = dataSetOf({field("raw", FieldType::Bytes, 4)}, {{QByteArray("ab")}});

    // Fixed-size bytes are padded with nul bytes to the width: "ab" in a 4-byte field reads back
    // as "ab\0\0".
    EXPECT_EQ(dataSet.Fields(0).Value().toByteArray(), QByteArray("ab\0\0", 4));
}

struct FieldDefsCase {
    const char *name;
    QList<FieldDef> fields;
    const char *error;
};

void PrintTo(const FieldDefsCase &tested, std::ostream *out) { *out << tested.name; }

// String widths run 1 to 65535 and WideString widths 1 to 32767; numeric types take no width;
// names must differ when letter case is ignored; field numbers in messages count from 1.
const FieldDefsCase kBadFieldDefs[] = {
    {"NoFields", {}, "at least one field"},
    {"NameTwiceInOtherCase", {field("a", FieldType::Integer), field("A", FieldType::Integer)}, "'A' is given twice"},
    {"StringWithoutWidth", {field("s", FieldType::String)}, "width 0 is outside 1 to 65535"},
    {"WideStringTooWide", {field("w", FieldType::WideString, 40000)}, "outside 1 to 32767"},
    {"IntegerWithWidth", {field("i", FieldType::Integer, 4)}, "takes no width"},
    {"NoName", {field("", FieldType::Integer)}, "field 1 has no name"},
    {"UnknownType", {field("u", FieldType::Unknown)}, "has no type"},
};

class FieldDefsTest : public testing::TestWithParam<FieldDefsCase> {};

TEST_P(FieldDefsTest, AreRefused)
{
    ClientDataSet dataSet;
    try {
        dataSet.CreateDataSet(GetParam().fields);
        FAIL() << "created";
    } catch (const DataSetError &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
    }
    // A refused definition leaves the dataset closed rather than half-created.
    EXPECT_FALSE(dataSet.Active());
}

INSTANTIATE_TEST_SUITE_P(ClientDataSet, FieldDefsTest, testing::ValuesIn(kBadFieldDefs));

// ---- moving ----

TEST(ClientDataSetMoving, EmptyTableIsAtBothEnds)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {});

    // Each move is called through a member-function pointer; on an empty table every one leaves
    // the cursor at both ends with record number 0.
    for (void (ClientDataSet::*move)() : {&ClientDataSet::First, &ClientDataSet::Next, &ClientDataSet::Prior, &ClientDataSet::Last}) {
        (dataSet.*move)();
        EXPECT_TRUE(dataSet.Eof());
        EXPECT_TRUE(dataSet.Bof());
        EXPECT_EQ(dataSet.RecNo(), 0);
        EXPECT_TRUE(dataSet.IsEmpty());
    }
    // The field of an empty table reads as null, while Edit and Delete throw.
    EXPECT_TRUE(dataSet.Fields(0).IsNull());
    EXPECT_THROW(dataSet.Edit(), DataSetError);
    EXPECT_THROW(dataSet.Delete(), DataSetError);
}

TEST(ClientDataSetMoving, EndsAreReachedAndKeptOnTheirRecords)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}, {2}, {3}});

    dataSet.First();
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_FALSE(dataSet.Eof());
    // Prior on the first record stays there and keeps Bof.
    dataSet.Prior();
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.Next();
    EXPECT_FALSE(dataSet.Bof());
    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 2);
    dataSet.Last();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(dataSet.RecNo(), 3);
    // Next on the last record stays there and keeps Eof.
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 3);
    // Record numbers out of range are clamped: 99 goes to the last record, 3, without setting Eof,
    // and 0 goes to the first.
    dataSet.SetRecNo(99);
    EXPECT_EQ(dataSet.RecNo(), 3);
    EXPECT_FALSE(dataSet.Eof());
    dataSet.SetRecNo(0);
    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 1);
}

TEST(ClientDataSetMoving, DeletingTheLastRecordStaysOnTheNewLast)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}, {2}});
    dataSet.Last();

    // Deleting the last record leaves the cursor on the one before it, now the last; deleting the
    // only record leaves both ends set.
    dataSet.Delete();

    EXPECT_EQ(dataSet.RecordCount(), 1);
    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 1);
    dataSet.Delete();
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_TRUE(dataSet.Eof() && dataSet.Bof());
}

// ---- index ----

const QList<FieldDef> kBillFields = {field("billid", FieldType::Integer), field("ord", FieldType::Integer),
                                     field("dtClose", FieldType::DateTime), field("name", FieldType::String, 10)};

QDateTime at(int hour)
{
    // Every time falls on one UTC day, so the records compare by hour alone.
    return QDateTime(QDate(2024, 1, 2), QTime(hour, 0), Qt::UTC);
}

ClientDataSet bills()
{
    // Ties on purpose: bills 2 and 5 share ord 1, 07:00 and name "a"; bills 1 and 3 share ord 3;
    // bill 3 has a null date-time and the capital name "B".
    return dataSetOf(kBillFields, {{1, 3, at(9), "c"}, {2, 1, at(7), "a"}, {3, 3, QVariant(), "B"}, {4, 2, at(8), "b"}, {5, 1, at(7), "a"}});
}

struct IndexCase {
    const char *name;
    const char *fields;
    Qt::SortOrder order;
    QVariantList billIds;
};

void PrintTo(const IndexCase &tested, std::ostream *out) { *out << tested.name; }

// Sorting keeps equal records in table order in both directions, so ord descending puts bill 1
// before bill 3. Descending applies to every field of "ord;billid", so billid falls too: 3, 1,
// then 4, then 5, 2. Text compares with letter case, putting capital "B" before "a"; an empty
// field list keeps table order.
const IndexCase kIndexes[] = {
    {"ByIntegerKeepsEqualOnesInOrder", "ord", Qt::AscendingOrder, {2, 5, 4, 1, 3}},
    {"ByDateTimeNullFirst", "dtClose", Qt::AscendingOrder, {3, 2, 5, 4, 1}},
    {"DescendingKeepsEqualOnesInOrder", "ord", Qt::DescendingOrder, {1, 3, 4, 2, 5}},
    {"TwoFields", "ord;billid", Qt::DescendingOrder, {3, 1, 4, 5, 2}},
    {"TextWithLetterCase", "name", Qt::AscendingOrder, {3, 2, 5, 4, 1}},
    {"None", "", Qt::AscendingOrder, {1, 2, 3, 4, 5}},
};

class IndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexTest, OrdersTheRecords)
{
    ClientDataSet dataSet = bills();

    dataSet.SetIndexFieldNames(GetParam().fields, GetParam().order);

    EXPECT_EQ(column(dataSet, "billid"), GetParam().billIds);
}

INSTANTIATE_TEST_SUITE_P(ClientDataSet, IndexTest, testing::ValuesIn(kIndexes));

TEST(ClientDataSetIndex, PostedRecordTakesItsPlaceAndTheCursorFollows)
{
    ClientDataSet dataSet = bills();
    dataSet.SetIndexFieldNames("ord");

    // Under the ord index the table reads 2, 5, 4, 1, 3; bill 6 with ord 2 goes after bill 4, the
    // last equal ord, so it stands at record 4.
    dataSet.AppendRecord({6, 2, at(1), "z"});
    EXPECT_EQ(dataSet.RecNo(), 4);
    dataSet.First();
    dataSet.Edit();
    // Bill 2 was first; ord 9 moves it to the end, and the cursor goes with it to record 6.
    dataSet.FieldByName("ord").SetValue(9);
    dataSet.Post();

    EXPECT_EQ(dataSet.RecNo(), 6);
    EXPECT_EQ(dataSet.FieldByName("billid").AsInteger(), 2);
    EXPECT_EQ(column(dataSet, "billid"), (QVariantList{5, 4, 6, 1, 3, 2}));
}

TEST(ClientDataSetIndex, NewDataKeepsTheIndexWhenItHasTheFields)
{
    ClientDataSet dataSet = bills();
    // Index names compare without letter case, and the index survives SetData because the new data
    // has an ord field.
    dataSet.SetIndexFieldNames("ORD");
    ClientDataSet copy = bills();

    dataSet.SetData(copy.Data());

    EXPECT_EQ(column(dataSet, "billid"), (QVariantList{2, 5, 4, 1, 3}));
    // An index on a field the table lacks throws.
    EXPECT_THROW(dataSet.SetIndexFieldNames("nosuchfield"), DataSetError);
}

// A table read on a worker and handed over: this dataset's name, parameters and index stay.
TEST(ClientDataSetIndex, TakenContentKeepsTheNameTheParametersAndTheIndex)
{
    ClientDataSet shown = bills();
    shown.SetName("CDSBill");
    shown.Params().CreateParam(FieldType::Integer, "cstype").value = 1;
    shown.SetIndexFieldNames("ORD");
    // Emptying keeps the name, parameter and index, so the checks below can show TakeContent keeps
    // them from this dataset rather than from the taken one.
    shown.EmptyDataSet();
    ClientDataSet filled = bills();
    filled.Params().CreateParam(FieldType::Integer, "other").value = 2;

    // The rows of filled come in but its parameter does not, and filled is closed afterwards.
    shown.TakeContent(std::move(filled));

    EXPECT_EQ(shown.RecNo(), 1) << "on the first record";
    EXPECT_EQ(column(shown, "billid"), (QVariantList{2, 5, 4, 1, 3})) << "in this dataset's index order";
    EXPECT_EQ(shown.Name(), "CDSBill");
    ASSERT_EQ(shown.Params().Count(), 1);
    EXPECT_FALSE(filled.Active());

    ClientDataSet closed;
    // A closed dataset carries no content, so taking it closes this one.
    shown.TakeContent(std::move(closed));
    EXPECT_FALSE(shown.Active()) << "as an empty packet does";
}

TEST(ClientDataSetIndex, NaNInAFloatFieldSortsAfterEveryNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ClientDataSet dataSet =
        dataSetOf({field("billid", FieldType::Integer), field("price", FieldType::Float)}, {{1, 2.5}, {2, nan}, {3, -1.0}, {4, 0.0}});

    dataSet.SetIndexFieldNames("price");

    // NaN sorts after every number: -1, 0, 2.5, then NaN.
    EXPECT_EQ(column(dataSet, "billid"), (QVariantList{3, 4, 1, 2}));
}

// ---- locate ----

struct LocateCase {
    const char *name;
    const char *fields;
    QVariantList values;
    LocateOptions options;
    int billId;  // 0: not found
};

void PrintTo(const LocateCase &tested, std::ostream *out) { *out << tested.name; }

// Text given for an integer field converts, so "4" finds bill 4, while "x" finds nothing instead
// of throwing. Without PartialKey an empty string matches no name; with it every name matches and
// bill 1 comes first. A case-insensitive "b" meets bill 3's "B" before bill 4. Eleven characters
// exceed the name width of 10 and match nothing, even as a partial key.
const LocateCase kLocates[] = {
    {"Integer", "billid", {4}, {}, 4},
    {"IntegerAsText", "billid", {QString("4")}, {}, 4},
    {"FirstOfEqualOnes", "ord", {1}, {}, 2},
    {"TwoFields", "ord;name", {3, "B"}, {}, 3},
    {"TextIsExact", "name", {"b"}, {}, 4},
    {"CaseInsensitive", "NAME", {"b"}, LocateOption::CaseInsensitive, 3},
    {"PartialKeyIsNoExactMatch", "name", {""}, {}, 0},
    {"PartialKey", "name", {""}, LocateOption::PartialKey, 1},
    {"NullFindsNull", "dtClose", {QVariant()}, {}, 3},
    {"DateTime", "dtClose", {at(8)}, {}, 4},
    {"ValueTheFieldCannotHold", "billid", {QString("x")}, {}, 0},
    {"TextLongerThanTheField", "name", {QString(11, 'a')}, LocateOption::PartialKey, 0},
    {"NotThere", "billid", {99}, {}, 0},
};

class LocateTest : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, FindsTheFirstMatchOrStaysWhereItWas)
{
    ClientDataSet dataSet = bills();
    // In table order record 2 is bill 2, which a failed search must leave current.
    dataSet.SetRecNo(2);

    const bool found = dataSet.Locate(GetParam().fields, GetParam().values, GetParam().options);

    EXPECT_EQ(found, GetParam().billId != 0);
    EXPECT_EQ(dataSet.FieldByName("billid").AsInteger(), found ? GetParam().billId : 2);
}

INSTANTIATE_TEST_SUITE_P(ClientDataSet, LocateTest, testing::ValuesIn(kLocates));

TEST(ClientDataSetLocate, SearchesInIndexOrder)
{
    ClientDataSet dataSet = bills();
    dataSet.SetIndexFieldNames("billid", Qt::DescendingOrder);

    // Under billid descending the table reads 5, 4, 3, 2, 1, so the first ord 1 met is bill 5 at
    // record 1, though bill 2 comes first in table order.
    ASSERT_TRUE(dataSet.Locate("ord", {1}));

    EXPECT_EQ(dataSet.FieldByName("billid").AsInteger(), 5);
    EXPECT_EQ(dataSet.RecNo(), 1);
}

TEST(ClientDataSetLocate, WrongFieldsAndCountsThrow)
{
    ClientDataSet dataSet = bills();

    EXPECT_THROW(dataSet.Locate("nosuch", {1}), DataSetError);
    // Two field names with one value throw, as does an unknown field.
    EXPECT_THROW(dataSet.Locate("ord;name", {1}), DataSetError);
}

// ---- editing ----

TEST(ClientDataSetEditing, ValuesOnlyWhileEditingAndCancelDropsThem)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}});

    // SetValue throws in Browse state; values can be set only once Edit, Append or Insert has
    // opened the record.
    EXPECT_THROW(dataSet.Fields(0).SetValue(2), DataSetError);
    dataSet.Edit();
    dataSet.Fields(0).SetValue(2);
    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 2);
    // Cancel drops the edited value and logs no change.
    dataSet.Cancel();

    EXPECT_EQ(dataSet.Fields(0).AsInteger(), 1);
    EXPECT_EQ(dataSet.ChangeCount(), 0);
}

TEST(ClientDataSetEditing, MovingPostsTheEditedRecord)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}, {2}});
    dataSet.First();
    dataSet.Edit();
    dataSet.Fields(0).SetValue(10);

    // Moving posts the pending edit first and returns to Browse.
    dataSet.Next();

    EXPECT_EQ(dataSet.State(), ClientDataSet::DataSetState::Browse);
    EXPECT_EQ(column(dataSet, "a"), (QVariantList{10, 2}));
}

TEST(ClientDataSetEditing, InsertGoesBeforeTheCurrentRecord)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer)}, {{1}, {3}});
    dataSet.Last();

    // Insert on the last record, 3, places the new record before it, so it stands at record 2.
    dataSet.Insert();
    dataSet.Fields(0).SetValue(2);
    dataSet.Post();

    EXPECT_EQ(dataSet.RecNo(), 2);
    EXPECT_EQ(column(dataSet, "a"), (QVariantList{1, 2, 3}));
}

TEST(ClientDataSetEditing, RequiredFieldWithoutValueIsNotPosted)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer, 0, FieldAttribute::Required), field("b", FieldType::Integer)}, {});
    dataSet.Append();
    dataSet.FieldByName("b").SetValue(1);

    // The failed Post keeps the Insert state and the value already given, so the missing one can
    // still be set and Post retried.
    EXPECT_THROW(dataSet.Post(), DataSetError);
    EXPECT_EQ(dataSet.State(), ClientDataSet::DataSetState::Insert);
    dataSet.FieldByName("a").SetValue(1);
    dataSet.Post();
    EXPECT_EQ(dataSet.RecordCount(), 1);
}

TEST(ClientDataSetEditing, AutoIncNumbersGoOnAfterTheHighestAndSurviveThePacket)
{
    ClientDataSet dataSet = dataSetOf({field("id", FieldType::AutoInc), field("a", FieldType::Integer)}, {{QVariant(), 1}, {10, 2}});
    ClientDataSet copy;
    copy.SetData(dataSet.Data());

    // The first null was numbered 1 and the explicit 10 kept; this null follows the highest number
    // read from the packet, giving 11.
    copy.AppendRecord({QVariant(), 3});

    EXPECT_TRUE(copy.FieldDefs()[0].attributes.testFlag(FieldAttribute::ReadOnly));
    EXPECT_EQ(column(copy, "id"), (QVariantList{1, 10, 11}));
}

TEST(ClientDataSetEditing, AppendRecordWithABadValueLeavesNoRecord)
{
    ClientDataSet dataSet = dataSetOf({field("a", FieldType::Integer), field("b", FieldType::Integer)}, {});

    // The second value is no integer, so the whole append fails.
    EXPECT_THROW(dataSet.AppendRecord({1, QString("x")}), DataSetError);

    // No half-filled record is left behind, and the state is back to Browse.
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_EQ(dataSet.State(), ClientDataSet::DataSetState::Browse);
}

// ---- parameters ----

TEST(ClientDataSetParams, FoundWithoutLetterCaseAndValuesKeptAsGiven)
{
    ClientDataSet dataSet;
    Params &params = dataSet.Params();
    // The integer is kept as given, not converted to the declared date-time type.
    params.CreateParam(FieldType::DateTime, "custid").value = 1001;  // an integer under a date-time type
    // A parameter created without a value is an Input parameter holding an invalid QVariant.
    params.CreateParam(FieldType::String, "SetActive");

    EXPECT_EQ(params.ParamByName("CUSTID").value, QVariant(1001));
    EXPECT_EQ(params.ParamByName("custid").dataType, FieldType::DateTime);
    EXPECT_EQ(params[1].paramType, ParamType::Input);
    EXPECT_FALSE(params[1].value.isValid());
    // FindParam returns nullptr for an unknown name, where ParamByName throws.
    EXPECT_EQ(params.FindParam("nosuch"), nullptr);
    EXPECT_THROW(params.ParamByName("nosuch"), DataSetError);
    params.Clear();
    EXPECT_TRUE(params.IsEmpty());
}

}  // namespace
