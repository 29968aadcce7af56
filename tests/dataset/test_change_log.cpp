// The change log of client datasets: deltas, packets that carry pending changes, accepting and
// cancelling changes, and applying a delta at the other end.

#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"
#include "tests/dataset/DataSetFixtures.h"

#include <gtest/gtest.h>

#include "tests/dataset/QVariantPrinter.h"

namespace {

using namespace datasetfixtures;
using namespace rowstatus;

// The three columns sit at bit positions 0 (id), 1 (name) and 2 (amount) in the not-changed masks
// that bits() builds for the delta rows.
const QList<FieldDef> kFields = {field("id", FieldType::Integer), field("name", FieldType::String, 10), field("amount", FieldType::Float)};

// dataSetOf leaves no pending changes, so every change count in these tests starts from zero.
ClientDataSet threeRecords()
{
    return dataSetOf(kFields, {{1, "a", 1.0}, {2, "b", 2.0}, {3, "c", 3.0}});
}

// ASSERT_TRUE inside this void helper ends only the helper when the record is missing; the calling
// test goes on, but the failure is still recorded. Edit and Post act on whatever record Locate
// left current.
void setField(ClientDataSet &dataSet, int id, const char *name, const QVariant &value)
{
    ASSERT_TRUE(dataSet.Locate("id", {id}));
    dataSet.Edit();
    dataSet.FieldByName(name).SetValue(value);
    dataSet.Post();
}

// Edits in this order: record 2's amount, a new record 4, record 3 deleted, record 1's name
// cleared, a record 5 inserted and deleted again, record 4 edited before it was ever sent.
void editAll(ClientDataSet &dataSet)
{
    setField(dataSet, 2, "amount", 2.5);
    // The amount stays null here, and the edit at the end of editAll must fold into this insert
    // rather than log a modification of its own.
    dataSet.AppendRecord({4, "d", QVariant()});
    // Delete removes the current record, so the cursor must first stand on record 3.
    ASSERT_TRUE(dataSet.Locate("id", {3}));
    dataSet.Delete();
    setField(dataSet, 1, "name", QVariant());
    // Delete right after AppendRecord removes the record just appended, so record 5 is inserted
    // and deleted and leaves nothing in the delta or the change count.
    dataSet.AppendRecord({5, "e", 5.0});
    dataSet.Delete();
    setField(dataSet, 4, "name", "dd");
}

// The records left after editAll, in table order: record 3 is gone, record 5 never stays, and
// record 4 carries its later name.
const QList<QVariantList> kEditedRecords = {{1, QVariant(), 1.0}, {2, "b", 2.5}, {4, "dd", QVariant()}};

// Set bits mark the columns a modified row leaves as they were; e.g. bits({0, 1}) sets id and name
// over id, name, amount, meaning only the amount changed.
QBitArray bits(std::initializer_list<int> set)
{
    QBitArray array(int(kFields.size()));
    for (const int bit : set)
        array.setBit(bit);
    return array;
}

TEST(Delta, HoldsInsertsDeletesAndModificationsInTheOrderMade)
{
    ClientDataSet dataSet = threeRecords();
    editAll(dataSet);

    const DataPacket delta = DataPacket::FromBytes(dataSet.Delta());

    EXPECT_TRUE(delta.isDelta);
    EXPECT_EQ(delta.fields, kFields);
    EXPECT_TRUE(delta.changeLog.isEmpty());
    // A modification is an original row with the old values followed by a modified row with only
    // the new ones. A column counts as kept only when its bit is set, so record 1's all-null row
    // with bits {0, 2} means the name was set to null. Record 4 is a single inserted row already
    // holding "dd", with no modified pair.
    const QList<PacketRow> expected = {
        {kOriginal, {2, "b", 2.0}, {}},
        {kModified, {QVariant(), QVariant(), 2.5}, bits({0, 1})},
        {kInserted, {4, "dd", QVariant()}, {}},
        {kDeleted, {3, "c", 3.0}, {}},
        {kOriginal, {1, "a", 1.0}, {}},
        {kModified, {QVariant(), QVariant(), QVariant()}, bits({0, 2})},
    };
    EXPECT_EQ(delta.rows, expected);
    // Six delta rows but four changes: a modification's pair counts once, and record 5 counts not
    // at all.
    EXPECT_EQ(dataSet.ChangeCount(), 4);
}

TEST(Delta, OfAnUnchangedTableHasNoRows)
{
    ClientDataSet dataSet = threeRecords();
    setField(dataSet, 2, "amount", 2.0);  // posted with the value it had

    const DataPacket delta = DataPacket::FromBytes(dataSet.Delta());

    EXPECT_TRUE(delta.isDelta);
    EXPECT_TRUE(delta.rows.isEmpty());
    // A post that leaves every value as it was logs no change.
    EXPECT_EQ(dataSet.ChangeCount(), 0);
}

TEST(ChangeLogPacket, HoldsEveryVersionAndTheLog)
{
    ClientDataSet dataSet = threeRecords();
    editAll(dataSet);

    const DataPacket packet = DataPacket::FromBytes(dataSet.Data());

    QList<quint8> statuses;
    for (const PacketRow &row : packet.rows)
        statuses.append(row.status);
    EXPECT_EQ(statuses, (QList<quint8>{kOriginal, kModified, kOriginal, kModified, kDeleted, kInserted}));
    // Each entry reads {row, earlier row, kind}, rows counted from 1 and 0 for none, listed in the
    // order the changes were made: record 2's edit (rows 3 to 4), record 4's insert (row 6),
    // record 3's delete (row 5), then record 1's edit (rows 1 to 2).
    const QList<ChangeLogEntry> expectedLog = {{4, 3, kModified}, {6, 0, kInserted}, {5, 0, kDeleted}, {2, 1, kModified}};
    EXPECT_EQ(packet.changeLog, expectedLog);
}

TEST(ChangeLogPacket, ReadsBackToTheSameRecordsAndChanges)
{
    ClientDataSet dataSet = threeRecords();
    editAll(dataSet);

    ClientDataSet copy;
    // The copy is read from the packet alone, so the equal bytes below show the log and every
    // version survive the round trip.
    copy.SetData(dataSet.Data());

    EXPECT_EQ(allRecords(copy), kEditedRecords);
    EXPECT_EQ(copy.ChangeCount(), 4);
    EXPECT_EQ(copy.Delta(), dataSet.Delta());
    EXPECT_EQ(copy.Data(), dataSet.Data());
    // Cancelling in the copy can restore the originals only because the earlier versions travelled
    // in the packet.
    copy.CancelUpdates();
    EXPECT_EQ(allRecords(copy), (QList<QVariantList>{{1, "a", 1.0}, {2, "b", 2.0}, {3, "c", 3.0}}));
}

TEST(ChangeLog, MergeAcceptsAndCancelRestores)
{
    ClientDataSet dataSet = threeRecords();
    // Taken before editing, so byte equality after CancelUpdates shows cancelling restores the
    // exact packet, not just the values.
    const QByteArray clean = dataSet.Data();
    editAll(dataSet);

    dataSet.CancelUpdates();

    EXPECT_EQ(dataSet.Data(), clean);
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    editAll(dataSet);
    // Merging makes the current versions the new originals: the log empties, only the three
    // current rows stay in the packet, and the delta has no rows.
    dataSet.MergeChangeLog();
    EXPECT_EQ(dataSet.ChangeCount(), 0);
    EXPECT_EQ(allRecords(dataSet), kEditedRecords);
    const DataPacket merged = DataPacket::FromBytes(dataSet.Data());
    EXPECT_TRUE(merged.changeLog.isEmpty());
    EXPECT_EQ(merged.rows.size(), 3);
    EXPECT_TRUE(DataPacket::FromBytes(dataSet.Delta()).rows.isEmpty());
}

// ---- packets of pending changes as other writers lay them out ----

struct HistoryCase {
    const char *name;
    QList<PacketRow> rows;
    QList<ChangeLogEntry> changeLog;
    // Ids of the current records in cursor order; the change count and delta statuses that follow
    // are those of the dataset read from the packet.
    QVariantList currentIds;
    int changeCount;
    QList<quint8> deltaStatuses;
};

void PrintTo(const HistoryCase &tested, std::ostream *out) { *out << tested.name; }

// Two-column rows with no not-changed mask, so a null name here means null.
PacketRow row(quint8 status, const QVariant &id, const QVariant &name = QVariant())
{
    return PacketRow{status, {id, name}, {}};
}

// A modification in a delta that keeps the id.
PacketRow renamed(const char *name)
{
    // Bit 0 set marks the id as kept, so the null id is filled from the original row before it.
    PacketRow modified{kModified, {QVariant(), name}, QBitArray(2)};
    modified.unchanged.setBit(0);
    return modified;
}

// In the first case row 3 replaces row 1 in place, hence ids {10, 2}, and a modification of an
// inserted row folds into its insert, hence two inserts in the delta. Modified then deleted leaves
// one delete; inserted, modified and deleted leaves nothing. A delta without a log is read in row
// order, the kUnused row dropped, and kUnmodified and kDetailModified rows count as no change.
const HistoryCase kHistories[] = {
    {"TwoInsertsAndAModificationOfTheFirst",
     {row(kInserted | kOriginal, 1), row(kInserted, 2), row(kInserted | kModified, 10)},
     {{1, 0, kInserted}, {2, 0, kInserted}, {3, 1, kModified}},
     {10, 2}, 2, {kInserted, kInserted}},
    {"ModifiedThenDeleted",
     {row(kOriginal, 1), row(kModified | kDeleted, 5)},
     {{2, 1, kModified}, {2, 0, kDeleted}},
     {}, 1, {kDeleted}},
    {"InsertedModifiedThenDeleted",
     {row(kInserted | kOriginal, 1), row(kInserted | kModified | kDeleted, 2)},
     {{1, 0, kInserted}, {2, 1, kModified}},
     {}, 0, {}},
    {"DeltaWithoutLog",
     {row(kOriginal, 1, "a"), renamed("b"), row(kInserted, 2, "c"), row(kDeleted, 3, "d"), row(kUnused, 4)},
     {},
     {1, 2}, 3, {kOriginal, kModified, kInserted, kDeleted}},
    {"UnchangedAndDetailChangedRows", {row(kUnmodified, 1), row(kDetailModified, 2)}, {}, {1, 2}, 0, {}},
};

class HistoryTest : public testing::TestWithParam<HistoryCase> {
protected:
    static QByteArray packet()
    {
        DataPacket packet;
        // Always the two columns id and name, to match the two-value rows of every case.
        packet.fields = {field("id", FieldType::Integer), field("name", FieldType::String, 10)};
        packet.rows = GetParam().rows;
        packet.changeLog = GetParam().changeLog;
        return packet.ToBytes();
    }
};

TEST_P(HistoryTest, GivesTheCurrentRecordsAndThePendingChanges)
{
    ClientDataSet dataSet;
    dataSet.SetData(packet());

    QVariantList ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        ids.append(dataSet.FieldByName("id").Value());
    EXPECT_EQ(ids, GetParam().currentIds);
    EXPECT_EQ(dataSet.ChangeCount(), GetParam().changeCount);
    QList<quint8> statuses;
    for (const PacketRow &deltaRow : DataPacket::FromBytes(dataSet.Delta()).rows)
        statuses.append(deltaRow.status);
    EXPECT_EQ(statuses, GetParam().deltaStatuses);
}

INSTANTIATE_TEST_SUITE_P(ChangeLog, HistoryTest, testing::ValuesIn(kHistories));

TEST(ChangeLog, DeltaReadAsDataFillsTheNotChangedColumnsFromTheOriginal)
{
    DataPacket delta;
    delta.fields = {field("id", FieldType::Integer), field("name", FieldType::String, 10)};
    // The modified row keeps its id through the not-changed bit, so reading fills id 1 from the
    // original row and the one current record is {1, "b"}.
    delta.rows = {row(kOriginal, 1, "a"), renamed("b")};
    delta.isDelta = true;
    ClientDataSet dataSet;

    dataSet.SetData(delta.ToBytes());

    EXPECT_EQ(allRecords(dataSet), (QList<QVariantList>{{1, "b"}}));
    // Delta gives back, byte for byte, the packet the dataset was read from.
    EXPECT_EQ(dataSet.Delta(), delta.ToBytes());
}

struct BrokenHistoryCase {
    const char *name;
    QList<PacketRow> rows;
    QList<ChangeLogEntry> changeLog;
    const char *error;
};

void PrintTo(const BrokenHistoryCase &tested, std::ostream *out) { *out << tested.name; }

PacketRow rowWithUnchangedName(quint8 status)
{
    PacketRow marked = row(status, 1);
    // Bit 1 marks the name as not changed, which only a later version of some row may do.
    marked.unchanged = QBitArray(2);
    marked.unchanged.setBit(1);
    return marked;
}

// Each case breaks one rule of the version chains: a modified row needs an original before it, an
// original needs a later version, a row has at most one later version, chains may not loop or name
// a row as its own earlier version, a row with a later version must be marked superseded, and only
// later versions may mark columns as not changed.
const BrokenHistoryCase kBrokenHistories[] = {
    {"ModifiedWithoutOriginal", {row(kModified, 1)}, {}, "row 1: it is marked modified, but no original version precedes it"},
    {"OriginalWithoutChange", {row(kOriginal, 1)}, {}, "row 1: it is marked as an earlier version, but no later version follows it"},
    {"TwoLaterVersions", {row(kOriginal, 1), row(kModified, 2), row(kModified, 3)}, {{2, 1, kModified}, {3, 1, kModified}},
     "row 1: the change log gives it two later versions"},
    {"Loop", {row(kOriginal, 1), row(kOriginal, 2)}, {{1, 2, kModified}, {2, 1, kModified}}, "its versions form a loop"},
    {"OwnEarlierVersion", {row(kModified, 1)}, {{1, 1, kModified}}, "row 1: the change log names it as its own earlier version"},
    {"CurrentRowWithALaterVersion", {row(kInserted, 1), row(kModified, 2)}, {{2, 1, kModified}},
     "row 1: row 2 is a later version of it, but it is not marked as superseded"},
    {"NotChangedInAFirstVersion", {rowWithUnchangedName(kInserted)}, {}, "row 1: it marks columns as not changed, but it is no later version"},
};

class BrokenHistoryTest : public testing::TestWithParam<BrokenHistoryCase> {};

TEST_P(BrokenHistoryTest, IsRefusedAndTheDataSetKept)
{
    DataPacket packet;
    packet.fields = {field("id", FieldType::Integer), field("name", FieldType::String, 10)};
    packet.rows = GetParam().rows;
    packet.changeLog = GetParam().changeLog;
    // The dataset starts with three records so the check after the refusal can show a failed
    // SetData changes nothing.
    ClientDataSet dataSet = threeRecords();

    try {
        dataSet.SetData(packet.ToBytes());
        // Reached only if SetData accepts the packet.
        FAIL() << "read";
    } catch (const DataPacketError &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().error), std::string::npos) << error.what();
    }
    // The refused packet left the three records in place, not a partly read table.
    EXPECT_EQ(dataSet.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(ChangeLog, BrokenHistoryTest, testing::ValuesIn(kBrokenHistories));

TEST(ChangeLogPacket, ALogTooLongForTheRowOffsetWordReadsBack)
{
    // Each AppendRecord adds one pending insert and one log entry, so the log reaches 6000
    // entries; 72000 exceeds 65535, the largest 16-bit value.
    ClientDataSet dataSet = dataSetOf({field("id", FieldType::Integer)}, {});
    for (int id = 0; id < 6000; ++id)  // 6000 log entries take 72000 bytes before the rows
        dataSet.AppendRecord({id});
    ClientDataSet copy;

    copy.SetData(dataSet.Data());

    EXPECT_EQ(copy.ChangeCount(), 6000);
    EXPECT_EQ(copy.Delta(), dataSet.Delta());
}

// ---- applying a delta ----

TEST(ApplyDelta, MakesTheTableWhatTheSenderSees)
{
    ClientDataSet server = threeRecords();
    ClientDataSet client = threeRecords();
    editAll(client);

    // With no key given, each delta row is matched on all of its original values.
    server.ApplyDelta(client.Delta());

    EXPECT_EQ(allRecords(server), kEditedRecords);
    // The applied changes become pending changes of the server itself, four as in the client.
    EXPECT_EQ(server.ChangeCount(), 4);
}

TEST(ApplyDelta, ByKeyKeepsWhatOthersChangedMeanwhile)
{
    ClientDataSet server = threeRecords();
    setField(server, 2, "name", "B");
    server.MergeChangeLog();
    ClientDataSet client = threeRecords();
    setField(client, 2, "amount", 2.5);

    // With "id" as key the record is found by id alone and only the changed amount is written, so
    // the server's merged name "B" stays.
    server.ApplyDelta(client.Delta(), "id");

    ASSERT_TRUE(server.Locate("id", {2}));
    EXPECT_EQ(server.FieldByName("name").AsString(), "B");
    EXPECT_EQ(server.FieldByName("amount").AsFloat(), 2.5);
}

TEST(ApplyDelta, RecordNotFoundLeavesTheTableAsItWas)
{
    ClientDataSet server = threeRecords();
    setField(server, 2, "name", "B");
    server.MergeChangeLog();
    // Taken after merging, so the comparison shows the failed apply also undid the insert of
    // record 7 that came before the failing modification.
    const QByteArray before = server.Data();
    ClientDataSet client = threeRecords();
    client.AppendRecord({7, "g", 7.0});
    setField(client, 2, "amount", 2.5);

    try {
        server.ApplyDelta(client.Delta());
        FAIL() << "applied";
    } catch (const DataSetError &error) {
        // Without a key the original values {2, "b", 2.0} must match a record in full, but the
        // server's record 2 now has the name "B"; the message prints the amount 2.0 as 2.
        EXPECT_NE(std::string(error.what()).find("no record of the table holds id=2, name=b, amount=2, which the delta modifies"),
                  std::string::npos) << error.what();
    }
    EXPECT_EQ(server.Data(), before);
}

TEST(ApplyDelta, InsertsTakeTheTablesOwnAutoIncNumbers)
{
    const QList<FieldDef> fields = {field("id", FieldType::AutoInc), field("name", FieldType::String, 10)};
    ClientDataSet server = dataSetOf(fields, {{QVariant(), "a"}, {QVariant(), "b"}});
    ClientDataSet client = dataSetOf(fields, {});
    // The client leaves the AutoInc id null; the server numbers the insert after its own records 1
    // and 2, giving 3.
    client.AppendRecord({QVariant(), "new"});

    server.ApplyDelta(client.Delta());

    ASSERT_TRUE(server.Locate("name", {"new"}));
    EXPECT_EQ(server.FieldByName("id").AsInteger(), 3);
}

TEST(ApplyDelta, FieldTheTableLacksIsRefused)
{
    ClientDataSet server = dataSetOf({field("id", FieldType::Integer)}, {{1}});
    ClientDataSet client = threeRecords();
    // The delta carries name and amount columns, which the one-field server lacks.
    client.AppendRecord({4, "d", 4.0});

    EXPECT_THROW(server.ApplyDelta(client.Delta()), DataSetError);
}

}  // namespace
