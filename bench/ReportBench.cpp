// The report's table of many documents: how long until the preview shows its first page, how long
// the whole layout takes and how it grows with the rows, and saving it as PDF beside Qt's own way of
// printing the same table (an HTML table in a QTextDocument printed to PDF).
//
// The rows are the texts the report shows for a document (date, title, category, note, tax, net,
// amount), one in twenty with a note of several lines; the section is the report's own.
#include "export/QYPrintDocumentSectionDefault.h"
#include "export/ReportLayout.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintPaper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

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

void turnUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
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

// Saving as PDF from the sheet: the layout, then the file.
void BM_SavePdf(benchmark::State& state)
{
    const auto prepared = section(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto document = startLayout(prepared);
        bool written = false;
        bool finished = false;
        document->writeToURL(dir.filePath(QStringLiteral("report.pdf")), [&](bool ok) {
            written = ok;
            finished = true;
        });
        turnUntil([&] { return finished; });
        state.SetIterationTime(seconds(timer));
        if (!written)
            state.SkipWithError("not written");
    }
}
BENCHMARK(BM_SavePdf)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: the same table as HTML in a QTextDocument, printed to a PDF file by Qt.
void BM_QTextDocumentPdf(benchmark::State& state)
{
    const QList<QVariantMap> values = rows(int(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QString html = QStringLiteral("<h2>Year end</h2><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">"
                                      "<thead><tr>");
        for (const QString& id : kColumns)
            html += QStringLiteral("<th align=\"left\">") + id + QStringLiteral("</th>");
        html += QStringLiteral("</tr></thead>");
        for (const QVariantMap& row : values) {
            html += QStringLiteral("<tr>");
            for (const QString& id : kColumns)
                html += QStringLiteral("<td>") + row.value(id).toString().toHtmlEscaped() + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        QTextDocument text;
        text.setDefaultFont(ReportLayout::baseFont());
        text.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("qtextdocument.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        text.print(&printer);
        state.SetIterationTime(seconds(timer));
    }
}
BENCHMARK(BM_QTextDocumentPdf)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
