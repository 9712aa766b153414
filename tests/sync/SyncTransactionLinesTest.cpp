/*
 * Compares two ways of reading a transaction file: decodeTransaction, which builds the records in
 * one go, serves as the reference for SyncTransactionLines, which works line by line. The first
 * test runs both over good and damaged files and expects equal headers, errors and records. The
 * second feeds decoded lines through SyncTransactionRecords, which hands them out in batches with
 * the documents last. Files are put together by hand here, so bodies can hold things that a normal
 * encoder would not produce.
 */
#include "sync/SyncTransactionLines.h"
#include "sync/SyncChecksum.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionRecords.h"

#include "foundation/OperationQueue.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The header's c is the checksum of the body and its s the body's length in bytes, so a file built
// here passes both checks and a test can spoil one thing at a time.
QByteArray fileWithBody(const QByteArray& body)
{
    return "{\"c\":\"" + syncChecksumText(body).toUtf8() + "\",\"s\":" + QByteArray::number(body.size())
           + ",\"t\":1700000000,\"v\":1}\n" + body;
}

// For example, line(3, "tag") gives {"_id":"r3","_v":3,"_type":"tag","n":[1,{"x":null}]}. A null
// kind leaves the _type key out altogether.
QByteArray line(int i, const char* kind)
{
    QByteArray text = "{\"_id\":\"r" + QByteArray::number(i) + "\",\"_v\":" + QByteArray::number(i);
    if (kind)
        text += ",\"_type\":\"" + QByteArray(kind) + '"';
    return text + ",\"n\":[1,{\"x\":null}]}";
}

// The records in the order the merge takes them, with the kind flag each carries.
std::vector<std::pair<QString, bool>> mergeOrder(const SyncTransactionLines& file)
{
    OperationQueue worker(u"test records"_s, 1);
    SyncTransactionRecords records(file, worker);
    std::vector<std::pair<QString, bool>> ids;
    // The batch is read to its end before next() is called again, so nothing here relies on an
    // earlier batch staying valid. An empty batch marks the end.
    for (const auto* batch = &records.next(); !batch->empty(); batch = &records.next())
        for (const auto& r : *batch)
            ids.emplace_back(r.value.toMap().value(u"_id"_s).toString(), r.hasKind);
    return ids;
}

} // namespace

// Kept lines give what the whole decoder gives: the same header, error, JSON error and records,
// for good files and for every kind of damage, the checksum covering the whole body; alike for a
// file whose records the check keeps and for one too large for that, which it only outlines.
TEST(SyncTransactionLines, GiveExactlyTheRecordsAndErrorsOfTheWholeDecoder)
{
    // Four records among empty lines: a document, an array, an object without a kind and a tag.
    // The line feeds at the start, in the middle and at the end must not become records, yet they
    // count in size and checksum.
    const QByteArray body =
        "\n" + line(1, "doc") + "\n\n[1,\"two\"]\n" + line(2, nullptr) + "\n" + line(3, "tag") + "\n";
    const QByteArray good = fileWithBody(body);
    QByteArray lastByteChanged = good;
    // The last byte is the line feed and the one before it the closing brace, so this replaces the
    // bracket that closes the list. The length stays the same, which leaves the damage to the
    // checksum.
    lastByteChanged[lastByteChanged.size() - 3] = '0';
    QByteArray firstByteChanged = good;
    // One step past the header's line feed is the body's own leading line feed, two steps is the
    // first record's opening brace, which becomes a space.
    firstByteChanged[good.indexOf('\n') + 2] = ' ';
    const QByteArray cases[] = {
        good,
        "\n\n" + good,
        fileWithBody(""),
        fileWithBody(line(1, "doc")),
        fileWithBody("\"text\""),
        fileWithBody(line(1, "doc") + "\n{not json}\n" + line(2, "doc")),
        fileWithBody(line(1, "doc") + "\n17"),
        fileWithBody(line(1, "doc") + "\n{\"x\":"),
        fileWithBody(QByteArray("{\"_id\":\"\xc3\x28\"}")),
        fileWithBody(line(1, "doc") + "\n{\"_type\":\"doc\",\"_type\":1}\n{\"_type\":1,\"_type\":\"doc\"}\n"
                     + "{\"a\":{\"_type\":\"doc\"}}\n{\"\\u005ftype\":\"doc\"}\n[{\"_type\":\"doc\"}]"),
        fileWithBody(line(1, "doc") + "\n{\"gross\":1e999}"),
        fileWithBody(line(1, "doc") + "\n" + QByteArray(300, '[') + QByteArray(300, ']')),
        "",
        "\n\n",
        good.left(good.indexOf('\n')),
        "{\"c\":\"x\",\"t\":1,\"v\":1}\n",
        good.chopped(1),
        good + "\n",
        lastByteChanged,
        firstByteChanged,
    };
    // A limit of 0 puts files with a body over what may be parsed at once, so the small cases here
    // also take the path meant for large files.
    for (const qsizetype mostParsed : {SyncTransactionLines::kMostBytesParsedAtOnce, qsizetype(0)})
        for (const QByteArray& data : cases) {
            const std::string label = data.left(120).toStdString() + (mostParsed > 0 ? " (kept)" : " (outlined)");
            const SyncDecodedTransaction whole = decodeTransaction(data);
            const SyncTransactionLines lines = SyncTransactionLines::decode(data, mostParsed);
            EXPECT_EQ(lines.ok(), whole.ok()) << label;
            EXPECT_EQ(lines.result().error, whole.error) << label;
            EXPECT_EQ(lines.result().jsonError, whole.jsonError) << label;
            EXPECT_EQ(lines.errorText(), whole.errorText()) << label;
            EXPECT_EQ(lines.header(), whole.header) << label;
            EXPECT_EQ(lines.size(), whole.records.size()) << label;
            EXPECT_EQ(lines.records(), whole.records) << label;
            // A failed size check above does not end the test, so the loop stops at the shorter
            // list and does not index past its end.
            for (qsizetype i = 0; i < std::min(lines.size(), whole.records.size()); ++i) {
                const QVariant kind = whole.records[i].toMap().value(u"_type"_s);
                EXPECT_EQ(lines.hasKind(i), kind.typeId() == QMetaType::QString) << label << " line " << i;
                EXPECT_EQ(lines.isDocument(i), kind.typeId() == QMetaType::QString && kind.toString() == u"doc")
                    << label << " line " << i;
            }
            // std::all_of is true for an empty list, so allObjects() must also be true for a file
            // that gave no records.
            EXPECT_EQ(lines.allObjects(),
                      std::all_of(whole.records.cbegin(), whole.records.cend(),
                                  [](const QVariant& r) { return r.typeId() == QMetaType::QVariantMap; }))
                << label;
        }
    const SyncTransactionLines lines = SyncTransactionLines::decode(good);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.isDocument(0));
    EXPECT_FALSE(lines.hasKind(1));
    EXPECT_FALSE(lines.hasKind(2));
    EXPECT_TRUE(lines.hasKind(3));
    EXPECT_FALSE(lines.isDocument(3));
}

// Other kinds and records without a kind come before the documents, each in file order, across
// batch boundaries; a feed left early is harmless.
TEST(SyncTransactionRecords, GiveOtherKindsFirstThenDocumentsBatchByBatch)
{
    // Two full batches and 7 records more, so the order has to hold across batch boundaries and in
    // a last batch that is not full.
    const int count = int(SyncTransactionRecords::kBatchSize) * 2 + 7;
    QByteArray body;
    std::vector<std::pair<QString, bool>> others, documents;
    for (int i = 0; i < count; ++i) {
        // The kinds take turns: r0 is a document, r1 a contact, r2 has none. The expected order is
        // therefore r1, r2, r4, r5 and so on, followed by r0, r3, r6.
        const char* kind = i % 3 == 0 ? "doc" : (i % 3 == 1 ? "contact" : nullptr);
        if (!body.isEmpty())
            body += '\n';
        body += line(i, kind);
        (i % 3 == 0 ? documents : others).emplace_back(u"r"_s + QString::number(i), kind != nullptr);
    }
    const SyncTransactionLines file = SyncTransactionLines::decode(fileWithBody(body));
    ASSERT_TRUE(file.ok()) << file.errorText().toStdString();
    auto expected = others;
    expected.insert(expected.end(), documents.begin(), documents.end());
    EXPECT_EQ(mergeOrder(file), expected);
    EXPECT_EQ(mergeOrder(SyncTransactionLines::decode(fileWithBody(body), 0)), expected); // parsed while merged

    EXPECT_TRUE(mergeOrder(SyncTransactionLines::decode(fileWithBody(""))).empty());
    EXPECT_TRUE(mergeOrder(SyncTransactionLines::decode(fileWithBody("{not json}"))).empty());

    // Declared before both feeds, so it is destroyed after them and outlives any parsing they
    // handed to it.
    OperationQueue worker(u"test records"_s, 1);
    {
        SyncTransactionRecords early(file, worker);
        // About two thirds of the records are not documents, more than one batch, so the first
        // batch is full. The feed is then destroyed with records still to come.
        EXPECT_EQ(early.next().size(), std::size_t(SyncTransactionRecords::kBatchSize));
    }
    SyncTransactionRecords never(file, worker);
}
