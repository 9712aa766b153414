// The document detail's PDF side.
//
// FirstPage: from opening a sample invoice until its first page is drawn at screen scale with
// its found values (the feature script's answer for that page), against the PDF engine opening
// the same file and rendering that page alone at the same size. Both run interleaved in every
// iteration; script_s is the feature script's answer for that page alone. Goal: detail_s within
// 1.2 x of engine_render_s + script_s (both run one after the other on the cache's worker).
//
// Switch: showing one of two invoices after the other until the first page and its values are
// there, as when the selection moves between two documents.
//
// LongDocument: what the main thread does when a document of 10,000 pages arrives in the PDF
// view: the layout of every page's frame at the view's width, as the scroll area asks for it
// (its height for a width, the last page's frame), against reading every page's size once, the
// least any layout needs. Goal: layout_s within 3 x of sizes_s (what the user waits for stays
// under a frame or two either way; laid out page by page it took seconds).
//
// The machine may be shared with other work: compare only figures of one run.
#include "detail/PdfPageCache.h"
#include "detail/PdfView.h"
#include "detail/ScriptFoundSource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>

namespace {

const QString kFirst = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                         "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");
const QString kSecond =
    QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_Reisekostenabrechnung.pdf");
constexpr double kScale = 1.5;

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Shows the document and turns the main loop until its first page and found values are there.
void showFirstPage(PdfPageCache& cache, const QString& path)
{
    cache.setDocument(SmartPDFDocument::fromFile(path));
    while (cache.image(0, kScale).isNull() || !cache.overlays(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_FirstPage(benchmark::State& state)
{
    const PdfPageCache::FoundSource source = ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    double detail = 0;
    double engine = 0;
    double script = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            PdfPageCache cache(source);
            showFirstPage(cache, kFirst);
        }
        detail += seconds(timer);
        state.SetIterationTime(seconds(timer));

        timer.restart();
        const SmartPDFDocument::Ptr document = SmartPDFDocument::fromFile(kFirst);
        const QSizeF size = document->page(0)->drawnSize() * kScale;
        auto image = document->page(0)->renderBitmap(qRound(size.width()), qRound(size.height()));
        benchmark::DoNotOptimize(image.ok());
        engine += seconds(timer);

        timer.restart();
        benchmark::DoNotOptimize(source(document->page(0)));
        script += seconds(timer);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["detail_s"] = detail / n;
    state.counters["engine_render_s"] = engine / n;
    state.counters["script_s"] = script / n;
}
BENCHMARK(BM_FirstPage)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Switch(benchmark::State& state)
{
    PdfPageCache cache(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)));
    showFirstPage(cache, kSecond); // the script context is made once, as in the running program
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        showFirstPage(cache, first ? kFirst : kSecond);
        state.SetIterationTime(seconds(timer));
        first = !first;
    }
}
BENCHMARK(BM_Switch)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// A PDF of `count` pages of one line each, written by hand (the cross-reference table included).
QByteArray longPdf(int count)
{
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 0; page < count; ++page)
        kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 0; page < count; ++page) {
        const QByteArray content = "BT /F1 24 Tf 72 700 Td (Seite " + QByteArray::number(page + 1) + ") Tj ET";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
               + QByteArray::number(5 + 2 * page) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

void BM_LongDocument(benchmark::State& state)
{
    const SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(longPdf(10'000));
    double layout = 0;
    double sizes = 0;
    for (auto _ : state) {
        PdfPageCache cache({});
        PdfView view(cache);
        view.resize(600, 800);
        QElapsedTimer timer;
        timer.start();
        cache.setDocument(document);
        view.documentChanged();
        benchmark::DoNotOptimize(view.heightForWidth(600));
        benchmark::DoNotOptimize(view.pageRect(document->pageCount() - 1));
        layout += seconds(timer);
        state.SetIterationTime(seconds(timer));

        timer.restart();
        double height = 0;
        for (int page = 0; page < document->pageCount(); ++page)
            height += document->page(page)->drawnSize().height();
        benchmark::DoNotOptimize(height);
        sizes += seconds(timer);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layout_s"] = layout / n;
    state.counters["sizes_s"] = sizes / n;
}
BENCHMARK(BM_LongDocument)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
