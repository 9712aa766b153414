// The report's table of many documents: how long until the preview shows its first page, how long
// the whole layout takes and how it grows with the rows, and saving it as PDF beside the plainest
// way to the same file: a QPainter loop drawing the same table straight onto a PDF writer (the
// title, the header on every page, cells wrapped in their columns, page numbers), wall and
// processor time alternated in the same run.
//
// The rows are the texts the report shows for a document (date, title, category, note, tax, net,
// amount), one in twenty with a note of several lines; the section is the report's own.
#include "BenchSupport.h"

#include "export/QYPrintDocumentSectionDefault.h"
#include "export/ReportLayout.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintPaper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList kColumns{QStringLiteral("date"),  QStringLiteral("title"),   QStringLiteral("category"),
                           QStringLiteral("note"),  QStringLiteral("taxNorm"), QStringLiteral("netNorm"),
                           QStringLiteral("amount")};

QList<QVariantMap> rows(int count)
{
    QList<QVariantMap> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString amount = QStringLiteral("%1.%2").arg(10 + i % 900).arg(i % 100, 2, 10, QLatin1Char('0'));
        result << QVariantMap{{QStringLiteral("date"), QStringLiteral("%1/%2/26").arg(1 + i % 12).arg(1 + i % 28)},
                              {QStringLiteral("title"), QStringLiteral("Invoice %1 of the supplier").arg(i)},
                              {QStringLiteral("category"), QStringLiteral("Office supplies")},
                              {QStringLiteral("note"),
                               i % 20 == 0
                                   ? QStringLiteral("a note that runs over several lines of its column ").repeated(3)
                                   : QString()},
                              {QStringLiteral("taxNorm"), QStringLiteral("1.90")},
                              {QStringLiteral("netNorm"), QStringLiteral("10.00")},
                              {QStringLiteral("amount"), amount}};
    }
    result << QVariantMap{{QStringLiteral("summary"), true}, {QStringLiteral("amount"), QStringLiteral("123,456.78")}};
    return result;
}

std::shared_ptr<QYPrintDocumentSectionDefault> section(int count)
{
    auto section = std::make_shared<QYPrintDocumentSectionDefault>();
    QVariantMap headers{{QStringLiteral("type"), QStringLiteral("header")}};
    QList<YQPrintColumn> columns;
    for (const QString& id : kColumns) {
        headers.insert(id, id);
        YQPrintColumn column = ReportLayout::makeColumn(id);
        column.width =
            id == QStringLiteral("date") || id.contains(QStringLiteral("Norm")) || id == QStringLiteral("amount") ? 70
                                                                                                                  : 0;
        columns << column;
    }
    section->baseFont = ReportLayout::baseFont();
    section->titleString = QStringLiteral("Year end");
    section->headers = headers;
    section->setColumns(columns);
    section->values = rows(count);
    section->pageMargins = YQPrintMargins::marginsWithTop(20, 20, 40, 40);
    section->pageSize = YQPrintPaper::fromPageSize(QPageSize(QPageSize::A4)).size();
    return section;
}

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The main loop turns, sleeping between events as the program's does.
void turnUntil(const std::function<bool()>& done)
{
    (void)bench::pumpUntil(done, 600000);
}

// A new document of a copy of the section, its preview's layout started.
std::shared_ptr<YQPrintDocument> startLayout(const std::shared_ptr<QYPrintDocumentSectionDefault>& prepared)
{
    auto document = YQPrintDocument::create();
    document->setSections({std::make_shared<QYPrintDocumentSectionDefault>(*prepared)});
    document->documentView();
    return document;
}

// From the new layout to its first page in the preview (the window's main loop turning).
void BM_FirstPreviewPage(benchmark::State& state)
{
    const auto prepared = section(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto document = startLayout(prepared);
        turnUntil([&] { return document->hasPages(); });
        state.SetIterationTime(seconds(timer));
        document->cancel();
        turnUntil([&] { return document.use_count() == 1; });
    }
}
BENCHMARK(BM_FirstPreviewPage)->Arg(10000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole layout: every page of the preview.
void BM_WholeLayout(benchmark::State& state)
{
    const auto prepared = section(int(state.range(0)));
    qsizetype pages = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto document = startLayout(prepared);
        turnUntil([&] { return document->isCompleted(); });
        state.SetIterationTime(seconds(timer));
        pages = document->pages().size();
    }
    state.counters["pages"] = double(pages);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WholeLayout)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Saving as PDF from the sheet: the layout, then the file; false when it was not written.
bool savePdf(const std::shared_ptr<QYPrintDocumentSectionDefault>& prepared, const QString& path)
{
    auto document = startLayout(prepared);
    bool written = false;
    bool finished = false;
    document->writeToURL(path, [&](bool ok) {
        written = ok;
        finished = true;
    });
    turnUntil([&] { return finished; });
    return written;
}

// The floor: the same table drawn by a QPainter loop onto a PDF writer, A4 with the section's
// margins and font: the title on the first page, the header on every page, each cell wrapped in
// its column (the fixed ones 70 points wide, the others sharing the rest), the summary's amount,
// and the page number at the foot of each page.
int painterPdf(const QList<QVariantMap>& values, const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(20, 40, 20, 40), QPageLayout::Point);
    QPainter painter(&writer);
    const QFont base = ReportLayout::baseFont();
    QFont bold = base;
    bold.setBold(true);
    QFont title = base;
    title.setPointSizeF(base.pointSizeF() * 1.6);
    title.setBold(true);
    const QRect page = painter.viewport();
    const int pageHeight = page.height();
    const int width = page.width();
    QList<int> widths;
    int fixed = 0, shared = 0;
    for (const QString& id : kColumns) {
        const bool narrow = id == u"date" || id.contains(QStringLiteral("Norm")) || id == u"amount";
        widths << (narrow ? 70 : 0);
        fixed += narrow ? 70 : 0;
        shared += narrow ? 0 : 1;
    }
    for (int& w : widths)
        if (w == 0)
            w = (width - fixed) / std::max(1, shared);
    const int padding = 2;
    int pageNumber = 1;
    int y = 0;
    const auto footer = [&] {
        painter.setFont(base);
        painter.drawText(QRect(0, pageHeight - 14, width, 14), Qt::AlignHCenter | Qt::AlignBottom,
                         QString::number(pageNumber));
    };
    const auto header = [&] {
        painter.setFont(bold);
        int x = 0, height = 0;
        for (int c = 0; c < kColumns.size(); ++c) {
            const QRect cell(x + padding, y + padding, widths[c] - 2 * padding, pageHeight);
            height = std::max(height, painter.boundingRect(cell, Qt::TextWordWrap, kColumns[c]).height());
            painter.drawText(cell, Qt::TextWordWrap, kColumns[c]);
            x += widths[c];
        }
        y += height + 2 * padding;
        painter.drawLine(0, y, width, y);
        painter.setFont(base);
    };
    painter.setFont(title);
    const QRect titleRect =
        painter.boundingRect(QRect(0, 0, width, pageHeight), Qt::TextWordWrap, QStringLiteral("Year end"));
    painter.drawText(titleRect, Qt::TextWordWrap, QStringLiteral("Year end"));
    y = titleRect.height() + 8;
    header();
    const int bottom = pageHeight - 20;
    for (const QVariantMap& row : values) {
        QStringList texts;
        for (const QString& id : kColumns)
            texts << row.value(id).toString();
        int height = 0;
        QList<QRect> cells;
        int x = 0;
        for (int c = 0; c < kColumns.size(); ++c) {
            const QRect cell(x + padding, 0, widths[c] - 2 * padding, pageHeight);
            const int flags = Qt::TextWordWrap | (c >= 4 ? Qt::AlignRight : Qt::AlignLeft);
            const QRect needed = texts[c].isEmpty() ? QRect() : painter.boundingRect(cell, flags, texts[c]);
            height = std::max(height, needed.height());
            cells << cell;
            x += widths[c];
        }
        height = std::max(height, painter.fontMetrics().height()) + 2 * padding;
        if (y + height > bottom) {
            footer();
            writer.newPage();
            ++pageNumber;
            y = 0;
            header();
        }
        for (int c = 0; c < kColumns.size(); ++c)
            if (!texts[c].isEmpty())
                painter.drawText(cells[c].translated(0, y + padding),
                                 Qt::TextWordWrap | (c >= 4 ? Qt::AlignRight : Qt::AlignLeft), texts[c]);
        y += height;
    }
    footer();
    painter.end();
    return pageNumber;
}

// Saving the report as PDF against the QPainter floor, the two in turn within each round: wall
// and processor time of each, and their ratios.
void BM_SavePdf(benchmark::State& state)
{
    const int count = int(state.range(0));
    const auto prepared = section(count);
    const QList<QVariantMap> values = rows(count);
    QTemporaryDir dir;
    double ours = 0, floor = 0, oursCpu = 0, floorCpu = 0;
    double oursPeak = 0, floorPeak = 0; // the most either added to the memory held before it
    int floorPages = 0;
    for (auto _ : state) {
        bench::returnFreePages();
        double before = bench::residentBytes();
        bench::resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        double cpu = bench::processorSeconds();
        if (!savePdf(prepared, dir.filePath(QStringLiteral("report.pdf")))) {
            state.SkipWithError("not written");
            return;
        }
        const double oursSeconds = seconds(timer);
        ours += oursSeconds;
        oursCpu += bench::processorSeconds() - cpu;
        oursPeak = std::max(oursPeak, bench::peakResidentBytes() - before);
        bench::returnFreePages();
        before = bench::residentBytes();
        bench::resetPeakMemory();
        timer.restart();
        cpu = bench::processorSeconds();
        floorPages = painterPdf(values, dir.filePath(QStringLiteral("floor.pdf")));
        floor += seconds(timer);
        floorCpu += bench::processorSeconds() - cpu;
        floorPeak = std::max(floorPeak, bench::peakResidentBytes() - before);
        state.SetIterationTime(oursSeconds);
    }
    const double rounds = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ours_ms"] = ours * 1e3 / rounds;
    state.counters["floor_ms"] = floor * 1e3 / rounds;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["ours_cpu_ms"] = oursCpu * 1e3 / rounds;
    state.counters["floor_cpu_ms"] = floorCpu * 1e3 / rounds;
    state.counters["cpu_ratio"] = floorCpu > 0 ? oursCpu / floorCpu : 0;
    state.counters["floor_pages"] = floorPages;
    state.counters["ours_peak_added_MB"] = oursPeak / 1e6;
    state.counters["floor_peak_added_MB"] = floorPeak / 1e6;
    state.counters["memory_ratio"] = floorPeak > 0 ? oursPeak / floorPeak : 0;
}
BENCHMARK(BM_SavePdf)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
