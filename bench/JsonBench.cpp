// The compact writer and the reader on a batch of document-like records, beside nlohmann-json's
// own dump and parse of the same data.
#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QVariant>

#include <string>
#include <vector>

namespace {

// Records per pass. It sizes the batch and also scales the records/s counter, so both must use
// this one constant.
constexpr int kRecords = 10000;

// The four vectors run in parallel: index i holds the same record in each, because every loop step
// appends once to each.
struct Batch
{
    std::vector<QVariant> records;          // our tree
    std::vector<nlohmann::json> documents;  // the same values for nlohmann-json
    std::vector<QByteArray> lines;          // our compact text of each record
    std::vector<std::string> nlohmannLines; // nlohmann's text of each record
};

const Batch& batch()
{
    // Built on the first call and kept for the rest of the run. The benchmarks call batch() before
    // their timed loop, so the building cost stays out of the measurements.
    static const Batch b = [] {
        Batch out;
        // The line break and the quotes force escaping, and the umlauts add multi-byte UTF-8, so
        // the string paths do more than copy plain ASCII.
        const QString notes = QString::fromUtf8("Lieferung laut Auftrag vom 3. März, Zahlung innerhalb von 14 Tagen.\n"
                                                "Ansprechpartner: Frau Müller / Buchhaltung, \"dringend\" bearbeiten.");
        for (int i = 0; i < kRecords; ++i) {
            const QString uid = QStringLiteral("01hq3v4x5y6z7a8b9c0d%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString title = QStringLiteral("Rechnung %1 Büromaterial").arg(i);
            // The modulo keeps the day within 01 to 28, which is valid in March: i = 27 gives 28,
            // i = 28 starts again at 01.
            const QString date = QStringLiteral("2024-03-%1T12:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            const Decimal gross = Decimal(qint64(10000 + i * 37)) / Decimal(100);
            // For i = 1, gross is 100.37, the product is 19.0703, tax becomes 19.07 and net 81.30.
            // Taking net by subtraction keeps net + tax equal to gross.
            const Decimal tax = (gross * Decimal::fromString(u"0.19")).rounded(2);
            const Decimal net = gross - tax;
            QVariantMap tags;
            nlohmann::json jtags = nlohmann::json::object();
            for (int t = 0; t < 3; ++t) {
                // Offsets 0, 7 and 14 stay distinct modulo 50, so a record gets three different
                // keys. For i = 45 they are tag45, tag2 and tag9.
                const QString tag = QStringLiteral("tag%1").arg((i + t * 7) % 50);
                tags.insert(tag, true);
                jtags[tag.toStdString()] = true;
            }
            const QVariantMap record{
                {QStringLiteral("uid"), uid},
                {QStringLiteral("title"), title},
                {QStringLiteral("date"), date},
                {QStringLiteral("created"), date},
                {QStringLiteral("modified"), 1709640000.0 + i},
                {QStringLiteral("gross"), QVariant::fromValue(gross)},
                {QStringLiteral("net"), QVariant::fromValue(net)},
                {QStringLiteral("tax"), QVariant::fromValue(tax)},
                {QStringLiteral("currency"), QStringLiteral("EUR")},
                {QStringLiteral("archived"), false},
                {QStringLiteral("pages"), qint64(1 + i % 5)},
                {QStringLiteral("tagsJson"), tags},
                {QStringLiteral("notes"), notes},
            };
            out.records.push_back(record);
            // The amounts go in as doubles here, while our tree carries Decimal, so the two
            // writers format different number types for these fields.
            nlohmann::json j = {
                {"uid", uid.toStdString()},
                {"title", title.toStdString()},
                {"date", date.toStdString()},
                {"created", date.toStdString()},
                {"modified", 1709640000.0 + i},
                {"gross", gross.toDouble()},
                {"net", net.toDouble()},
                {"tax", tax.toDouble()},
                {"currency", "EUR"},
                {"archived", false},
                {"pages", 1 + i % 5},
                {"tagsJson", jtags},
                {"notes", notes.toStdString()},
            };
            out.documents.push_back(j);
            // Each reader later gets the text of its own writer, so the byte totals of the two
            // sides may differ.
            out.lines.push_back(jsonData(record));
            out.nlohmannLines.push_back(j.dump());
        }
        return out;
    }();
    return b;
}

// Call this after the timed loop, when iterations() is final. bytesPerIteration covers one pass
// over the batch. Five passes make 50000 records, which kIsRate divides by the elapsed time.
void reportBytes(benchmark::State& state, size_t bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesPerIteration));
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_CompactWriter(benchmark::State& state)
{
    const Batch& b = batch();
    size_t bytes = 0;
    for (auto _ : state) {
        // Reset on each pass so that the size of a single pass remains at the end; reportBytes
        // multiplies by the iterations itself.
        bytes = 0;
        for (const QVariant& record : b.records) {
            const QByteArray line = jsonData(record);
            bytes += size_t(line.size());
            // Marks the buffer pointer as used, so the compiler can't drop the writing as dead
            // work.
            benchmark::DoNotOptimize(line.constData());
        }
    }
    reportBytes(state, bytes);
}

void BM_NlohmannDump(benchmark::State& state)
{
    const Batch& b = batch();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const nlohmann::json& document : b.documents) {
            const std::string line = document.dump();
            bytes += line.size();
            benchmark::DoNotOptimize(line.data());
        }
    }
    reportBytes(state, bytes);
}

void BM_Reader(benchmark::State& state)
{
    const Batch& b = batch();
    size_t bytes = 0;
    // The input sizes don't change between passes, so they are summed once outside the timed loop.
    for (const QByteArray& line : b.lines)
        bytes += size_t(line.size());
    for (auto _ : state) {
        for (const QByteArray& line : b.lines) {
            // The result dies at the end of each step, so the time includes tearing it down as
            // well as parsing.
            auto value = parseJson(line);
            benchmark::DoNotOptimize(value);
        }
    }
    reportBytes(state, bytes);
}

void BM_NlohmannParse(benchmark::State& state)
{
    const Batch& b = batch();
    size_t bytes = 0;
    for (const std::string& line : b.nlohmannLines)
        bytes += line.size();
    for (auto _ : state) {
        for (const std::string& line : b.nlohmannLines) {
            // With its default arguments, parse throws on malformed text, which would end the run.
            auto value = nlohmann::json::parse(line);
            benchmark::DoNotOptimize(value);
        }
    }
    reportBytes(state, bytes);
}

} // namespace

// The time shown is for a whole pass: 20 ms would mean 2 µs per record.
BENCHMARK(BM_CompactWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
