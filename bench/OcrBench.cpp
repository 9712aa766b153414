// Text recognition of scanned pages.
//
// OnePage: one dense A4 page at 300 dpi (an invoice-like page of some 400 words), recognised by
// the program (with its thread's engine started, as for every page after a thread's first; and
// on a new thread, engine start included) against the `tesseract` command line on the same PNG
// file with the same languages and settings, in the same environment (one engine thread). The
// three run interleaved in every iteration. Goal: the program within 1.1 x of the command line.
//
// TenPages: a scanner's PDF of ten such pages through the import's recognition step (each page's
// image rendered, recognised, and the page given its text layer), the pages at once on a pool as
// wide as the machine with one engine per thread, against the same step on a pool of one thread.
// Goal: the parallel rate at least 0.8 x processors (up to 10) x the one-at-a-time rate. Beside
// it the machine's own limit: ten `tesseract` processes at once on the same page images against
// the ten one after the other (processes_speedup), and how near the program comes to it.
//
// The machine may be shared with other work: compare only figures of one run.
#include "foundation/Executor.h"
#include "import/ocr/PageImageMaker.h"
#include "import/ocr/RecognitionLanguages.h"
#include "import/ocr/RecognitionSettings.h"
#include "import/ocr/SearchablePDF.h"
#include "import/ocr/ThreadLimit.h"

#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

namespace {

constexpr double kDpi = 300;

// An A4 invoice-like page: a heading, addresses, 36 item lines with amounts, totals.
QImage invoicePage(int number)
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(kDpi / 0.0254));
    page.setDotsPerMeterY(qRound(kDpi / 0.0254));
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const double px = kDpi / 72;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(18);
    painter.setFont(font);
    painter.drawText(QPointF(60 * px, 90 * px), QStringLiteral("Rechnung Nr. %1-2024").arg(4711 + number));
    font.setPointSizeF(9.5);
    painter.setFont(font);
    const QStringList address{QStringLiteral("Bürobedarf Müller GmbH, Hauptstraße 12, 10115 Berlin"),
                              QStringLiteral("Kundennummer 20931  Datum 14.03.2024  Fällig 28.03.2024"),
                              QStringLiteral("IBAN DE89 3704 0044 0532 0130 00  BIC COBADEFFXXX")};
    double y = 130;
    for (const QString& line : address) {
        painter.drawText(QPointF(60 * px, y * px), line);
        y += 14;
    }
    y += 20;
    const QStringList goods{
        QStringLiteral("Kopierpapier A4 weiß 80 g"),        QStringLiteral("Ordner breit blau"),
        QStringLiteral("Kugelschreiber schwarz 10er Pack"), QStringLiteral("Haftnotizen gelb"),
        QStringLiteral("Druckerpatrone schwarz XL"),        QStringLiteral("Briefumschläge DIN lang")};
    for (int i = 0; i < 36; ++i) {
        const int quantity = 1 + (i * 7 + number) % 12;
        const double price = 1.25 + ((i * 37 + number * 11) % 400) / 10.0;
        painter.drawText(QPointF(60 * px, y * px), QStringLiteral("%1  %2").arg(i + 1).arg(goods[(i + number) % 6]));
        painter.drawText(QPointF(330 * px, y * px), QStringLiteral("%1 Stück").arg(quantity));
        painter.drawText(QPointF(420 * px, y * px), QLocale(QLocale::German).toString(price, 'f', 2));
        painter.drawText(QPointF(490 * px, y * px),
                         QLocale(QLocale::German).toString(price * quantity, 'f', 2) + QStringLiteral(" EUR"));
        y += 15;
    }
    y += 20;
    for (const QString& line :
         {QStringLiteral("Nettobetrag 1.234,56 EUR"), QStringLiteral("Umsatzsteuer 19 % 234,57 EUR"),
          QStringLiteral("Gesamtbetrag 1.469,13 EUR"), QStringLiteral("Zahlbar innerhalb von 14 Tagen ohne Abzug.")}) {
        painter.drawText(QPointF(60 * px, y * px), line);
        y += 15;
    }
    return page;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Image decoded(const QByteArray& png)
{
    return Image::decode(png).value_or(Image());
}

int recognize(const Image& image)
{
    int words = -1;
    zqVisionOCR::perform(image, [&](std::optional<SmartFoundPage> page, std::optional<DomainError>) {
        if (page)
            words = static_cast<int>(page->items.value_or(QList<SmartFoundItem>()).size());
    });
    return words;
}

// The command line with the settings the program uses now.
QStringList commandLine(const QString& file)
{
    const EngineConfiguration configuration =
        EngineConfiguration::forSettings(RecognitionSettings::fromDefaults(UserDefaults::standard()),
                                         RecognitionLanguages::installed(), QLocale::system().bcp47Name());
    const QString dictionaries = configuration.dictionaries ? QStringLiteral("1") : QStringLiteral("0");
    return {file,
            QStringLiteral("stdout"),
            QStringLiteral("--tessdata-dir"),
            RecognitionLanguages::dataFolder(),
            QStringLiteral("-l"),
            configuration.languages,
            QStringLiteral("--oem"),
            QStringLiteral("1"),
            QStringLiteral("--psm"),
            QStringLiteral("3"),
            QStringLiteral("-c"),
            QStringLiteral("load_system_dawg=") + dictionaries,
            QStringLiteral("-c"),
            QStringLiteral("load_freq_dawg=") + dictionaries,
            QStringLiteral("-c"),
            QStringLiteral("tessedit_do_invert=")
                + (configuration.invertedText ? QStringLiteral("1") : QStringLiteral("0")),
            QStringLiteral("tsv")};
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

void BM_OnePage(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("page.png"));
    const QByteArray png = pngOf(invoicePage(0));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) {
        state.SkipWithError("cannot write the page");
        return;
    }
    out.close();
    const QStringList arguments = commandLine(file);
    recognize(decoded(png)); // starts this thread's engine

    double program = 0, programCold = 0, command = 0;
    int words = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess tesseract;
        tesseract.start(QStringLiteral("tesseract"), arguments);
        tesseract.waitForFinished(-1);
        command += seconds(timer);
        const int lines = static_cast<int>(tesseract.readAllStandardOutput().count('\n'));
        if (tesseract.exitCode() != 0 || lines < 100) {
            state.SkipWithError("the command line failed");
            return;
        }

        timer.restart();
        words = recognize(decoded(png));
        program += seconds(timer);
        state.SetIterationTime(seconds(timer));

        timer.restart();
        std::thread([&] { recognize(decoded(png)); }).join();
        programCold += seconds(timer);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["words"] = words;
    state.counters["program_s"] = program / n;
    state.counters["program_new_thread_s"] = programCold / n;
    state.counters["command_line_s"] = command / n;
    state.counters["ratio_to_command_line"] = program / command;
    state.counters["ratio_new_thread_to_command_line"] = programCold / command;
}
BENCHMARK(BM_OnePage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A scanner's PDF of the ten pages: one JPEG image per page, 300 dpi.
QByteArray scannedDocument(int pages)
{
    SmartPDFDocumentManagerGeneric model;
    for (int i = 0; i < pages; ++i) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        invoicePage(i).save(&buffer, "JPG", 85);
        std::optional<Image> image = Image::decode(jpeg);
        if (!image)
            return {};
        model.insert(*image, -1, SmartPDFPageMeta());
    }
    return model.data(false).value_or(QByteArray());
}

// `command` for each argument list, all at once or one after the other; false when one fails.
bool runCommands(const QList<QStringList>& argumentLists, bool together)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    const auto finished = [](QProcess& process) {
        process.waitForFinished(-1);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               && process.readAllStandardOutput().count('\n') >= 100;
    };
    for (const QStringList& arguments : argumentLists) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral("tesseract"), arguments);
        if (!together && !finished(*processes.back()))
            return false;
    }
    if (together)
        for (const auto& process : processes)
            if (!finished(*process))
                return false;
    return true;
}

void BM_TenPages(benchmark::State& state)
{
    constexpr int kPages = 10;
    const QByteArray document = scannedDocument(kPages);
    SmartPDFDocumentManagerGeneric probe;
    if (!probe.load(document) || probe.pagesMeta.size() != kPages) {
        state.SkipWithError("cannot make the document");
        return;
    }
    // The page images the program recognises, as files for the command line.
    QTemporaryDir folder;
    QList<QStringList> commands;
    for (int i = 0; i < kPages; ++i) {
        const QString file = folder.filePath(QStringLiteral("page%1.png").arg(i));
        const std::optional<PageImageMaker> maker = PageImageMaker::forRecord(probe.pagesMeta.at(size_t(i)));
        if (!maker || !maker->make().pixels().save(file, "PNG")) {
            state.SkipWithError("cannot write the page images");
            return;
        }
        commands.append(commandLine(file));
    }

    const int processors = QThread::idealThreadCount();
    // The threads keep their engines from page to page, as in a running import.
    Executor widePool(QStringLiteral("wide"), processors), onePool(QStringLiteral("one"), 1);
    // All pages of a loaded document through the import's recognition step on `pool`, up to its
    // pages with their text layers; the number of pages that came back with their words.
    const auto recognizeAll = [&](Executor& pool, SmartPDFDocumentManagerGeneric& model) {
        SearchablePDFMaker maker;
        maker.setPool(&pool);
        maker.setPageLimit(kPages);
        maker.setTimeLimit(std::chrono::minutes(10));
        RecognitionProgress progress;
        if (!maker.recognizePages(model, progress))
            return -1;
        int recognized = 0;
        for (const SmartPDFPageMeta& record : model.pagesMeta)
            recognized += record.foundPage && record.foundPage->items.value_or(QList<SmartFoundItem>()).size() > 100;
        return recognized;
    };
    const auto loaded = [&] {
        auto model = std::make_unique<SmartPDFDocumentManagerGeneric>();
        return model->load(document) ? std::move(model) : nullptr;
    };
    // Starts the engines of the threads.
    for (Executor* pool : {&widePool, &onePool}) {
        auto model = loaded();
        if (!model || recognizeAll(*pool, *model) != kPages) {
            state.SkipWithError("the recognition failed");
            return;
        }
    }

    double together = 0, alone = 0, commandsTogether = 0, commandsAlone = 0;
    for (auto _ : state) {
        auto first = loaded(), second = loaded();
        if (!first || !second) {
            state.SkipWithError("cannot load the document");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const int parallelPages = recognizeAll(widePool, *first);
        together += seconds(timer);
        state.SetIterationTime(seconds(timer));

        timer.restart();
        const int singlePages = recognizeAll(onePool, *second);
        alone += seconds(timer);

        timer.restart();
        const bool commandsAtOnce = runCommands(commands, true);
        commandsTogether += seconds(timer);

        timer.restart();
        const bool commandsInTurn = runCommands(commands, false);
        commandsAlone += seconds(timer);

        if (parallelPages != kPages || singlePages != kPages || !commandsAtOnce || !commandsInTurn) {
            state.SkipWithError("a recognition failed");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double speedup = alone / together;
    const double commandSpeedup = commandsAlone / commandsTogether;
    state.counters["processors"] = processors;
    state.counters["parallel_pages_per_s"] = kPages * n / together;
    state.counters["one_at_a_time_pages_per_s"] = kPages * n / alone;
    state.counters["speedup"] = speedup;
    state.counters["goal_speedup"] = 0.8 * std::min(processors, kPages);
    // The machine's own limit: ten separate processes of the command line on the same page
    // images, at once against one after the other.
    state.counters["processes_parallel_pages_per_s"] = kPages * n / commandsTogether;
    state.counters["processes_one_at_a_time_pages_per_s"] = kPages * n / commandsAlone;
    state.counters["processes_speedup"] = commandSpeedup;
    state.counters["speedup_to_processes_speedup"] = speedup / commandSpeedup;
}
BENCHMARK(BM_TenPages)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ThreadLimit::ensureSingleThreadedEngines(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the pages are drawn with fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
