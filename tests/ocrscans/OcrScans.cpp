// Makes scans of the text PDFs among the sample invoices and measures how many of their words text
// recognition finds again.
//
//   ocr_scans make <pdf folder> <scan folder>
//       renders every page at 300 dpi: <scan folder>/clean/<document>/page-N.png, and a second set
//       as an office scanner or a phone gives it (a slight skew, blur, noise, JPEG compression):
//       <scan folder>/noisy/<document>/page-N.jpg. <document> is the PDF's path below the folder
//       with "/" as "__"; <scan folder>/documents.txt lists "<document>\t<pdf path>".
//   ocr_scans measure <scan folder> [clean|noisy] [words|image|pdf] [language code]
//       recognises every page and counts the words of the original's text layer (pdftotext) that
//       are found again: "words" takes the recogniser's words (the pages of a document at once,
//       one engine per thread); "image" imports each page as an image file and "pdf" the pages as
//       one image-only PDF, and takes the text layer (pdftotext) of the searchable PDF the import
//       makes (kept as <scan folder>/searchable-<set>/pdf-text/... for the analysis of the
//       values). Per document and in all, counted two ways: as words among the recognised words, and in the recognised
//       text, where a word may stand without the space the text layer had ("19%" holds "19" and "%"). Each recognised
//       word or letter stands for one word of the original only. The language code, when given,
//       is the recognition language (the setting's default otherwise).
#include "foundation/Executor.h"
#include "import/ocr/RecognitionTask.h"
#include "import/ocr/SearchablePDF.h"
#include "import/ocr/ThreadLimit.h"

#include "pdf/SmartPDFDocumentManagerGeneric.h"

#include "foundation/UserDefaults.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr double kDpi = 300;

void setResolution(QImage& image)
{
    image.setDotsPerMeterX(static_cast<int>(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(kDpi / 0.0254)));
}

// A scanned copy of a clean page: turned by a fraction of a degree, slightly out of focus, with
// sensor noise and a few specks, in grey.
QImage roughen(const QImage& page, std::mt19937& random)
{
    std::uniform_real_distribution<double> angle(0.3, 1.0);
    std::bernoulli_distribution sign(0.5);
    const double degrees = angle(random) * (sign(random) ? 1 : -1);
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);

    QImage turned(grey.size(), QImage::Format_Grayscale8);
    turned.fill(255);
    {
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(grey.width() / 2.0, grey.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-grey.width() / 2.0, -grey.height() / 2.0);
        painter.drawImage(0, 0, grey);
    }

    std::normal_distribution<double> noise(0, 14);
    std::uniform_real_distribution<double> speck(0, 1);
    QImage out(turned.size(), QImage::Format_Grayscale8);
    const int w = turned.width();
    const int h = turned.height();
    for (int y = 0; y < h; ++y) {
        const uchar* above = turned.constScanLine(std::max(0, y - 1));
        const uchar* line = turned.constScanLine(y);
        const uchar* below = turned.constScanLine(std::min(h - 1, y + 1));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            // A soft focus: half the pixel, half its neighbours.
            const double blurred = 0.5 * line[x] + 0.125 * (line[l] + line[r] + above[x] + below[x]);
            double value = blurred + noise(random);
            if (speck(random) < 0.0003)
                value = 40;
            target[x] = static_cast<uchar>(std::clamp(value, 0.0, 255.0));
        }
    }
    setResolution(out);
    return out;
}

QString documentName(const QString& root, const QString& pdf)
{
    QString name = QDir(root).relativeFilePath(pdf);
    name.chop(4);
    return name.replace(QLatin1Char('/'), QStringLiteral("__"));
}

int make(const QString& pdfFolder, const QString& scanFolder)
{
    QStringList pdfs;
    QDirIterator it(pdfFolder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pdfs.append(it.next());
    pdfs.sort();
    std::mt19937 random(20240611);
    QFile list(scanFolder + QStringLiteral("/documents.txt"));
    QDir().mkpath(scanFolder);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (const QString& pdf : pdfs) {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
        if (!document || document->isLocked()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(pdf));
            continue;
        }
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        const QString name = documentName(pdfFolder, pdf);
        const QString clean = scanFolder + QStringLiteral("/clean/") + name;
        const QString noisy = scanFolder + QStringLiteral("/noisy/") + name;
        QDir().mkpath(clean);
        QDir().mkpath(noisy);
        for (int i = 0; i < document->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page = document->page(i);
            QImage image = page->renderToImage(kDpi, kDpi).convertToFormat(QImage::Format_RGB32);
            setResolution(image);
            const QString file = QStringLiteral("/page-%1").arg(i + 1);
            if (!image.save(clean + file + QStringLiteral(".png"))
                || !roughen(image, random).save(noisy + file + QStringLiteral(".jpg"), "JPEG", 55)) {
                std::fprintf(stderr, "cannot write the scans of %s\n", qPrintable(pdf));
                return 1;
            }
        }
        list.write((name + QLatin1Char('\t') + pdf + QLatin1Char('\n')).toUtf8());
        std::printf("%s: %d pages\n", qPrintable(name), document->numPages());
    }
    return 0;
}

QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QString textLayerOf(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    pdftotext.waitForFinished(-1);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// How many of `reference` are among `found`, each found word standing for one reference word.
qsizetype countFound(const QStringList& reference, const QStringList& found)
{
    QHash<QString, qsizetype> available;
    for (const QString& word : found)
        ++available[word];
    qsizetype count = 0;
    for (const QString& word : reference) {
        auto it = available.find(word);
        if (it != available.end() && *it > 0) {
            --*it;
            ++count;
        }
    }
    return count;
}

// How many of `reference` stand in `text`, each letter of the text standing for one word only;
// the longest words are placed first.
qsizetype countInText(QStringList reference, const QString& text)
{
    std::sort(reference.begin(), reference.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QList<bool> used(text.size(), false);
    qsizetype count = 0;
    for (const QString& word : reference) {
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            if (std::any_of(used.begin() + at, used.begin() + at + word.size(), [](bool u) { return u; }))
                continue;
            std::fill(used.begin() + at, used.begin() + at + word.size(), true);
            ++count;
            break;
        }
    }
    return count;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The words of the text layer of PDF bytes, as pdftotext reads them.
QStringList textLayerWords(const std::optional<QByteArray>& pdf)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("searchable.pdf"));
    QFile out(file);
    if (!pdf || !out.open(QIODevice::WriteOnly) || out.write(*pdf) != pdf->size())
        return {};
    out.close();
    return wordsOf(textLayerOf(file));
}

// The recognised words of a document's scanned pages, by one of the measure's routes. The "pdf"
// route keeps the searchable PDF at `keepAs` (for the analysis of the values).
QStringList recognisedWords(const QString& route, const QStringList& pageFiles, Executor& pool, const QString& keepAs)
{
    QStringList found;
    if (route == QLatin1String("image")) {
        // Each page imported as an image file.
        for (const QString& file : pageFiles) {
            const QString uti =
                file.endsWith(QLatin1String(".png")) ? QStringLiteral("public.png") : QStringLiteral("public.jpeg");
            found += textLayerWords(makeSearchablePDF(bytesOf(file), uti));
        }
    } else if (route == QLatin1String("pdf")) {
        // The pages imported as one image-only PDF, as a scanner writes it.
        SmartPDFDocumentManagerGeneric scanned;
        for (const QString& file : pageFiles)
            scanned.insert(Image::decode(bytesOf(file)).value_or(Image()), -1, SmartPDFPageMeta());
        const std::optional<QByteArray> pdf = scanned.data(false);
        const std::optional<QByteArray> searchable =
            pdf ? makeSearchablePDF(*pdf, QStringLiteral("com.adobe.pdf")) : std::nullopt;
        found = textLayerWords(searchable);
        QDir().mkpath(QFileInfo(keepAs).path());
        QFile kept(keepAs);
        if (searchable && kept.open(QIODevice::WriteOnly))
            kept.write(*searchable);
    } else {
        // The recogniser's words themselves, the pages at once.
        QList<std::shared_ptr<RecognitionTask>> tasks;
        for (const QString& file : pageFiles)
            tasks.append(RecognitionTask::start(Image::decode(bytesOf(file)).value_or(Image()),
                                                PageRecognizer::engine(), &pool));
        for (const auto& task : tasks) {
            const RecognitionTask::Outcome outcome = task->wait(std::chrono::minutes(10));
            if (outcome.page)
                for (const SmartFoundItem& item : outcome.page->items.value_or(QList<SmartFoundItem>()))
                    found.append(item.text.value_or(QString()));
        }
    }
    return found;
}

struct DocumentResult
{
    QString name;
    qsizetype words = 0;
    qsizetype found = 0;
    qsizetype inText = 0;
    int pages = 0;
};

int measure(const QString& scanFolder, const QString& set, const QString& route)
{
    QFile list(scanFolder + QStringLiteral("/documents.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    QElapsedTimer timer;
    timer.start();
    const QString suffix = set == QLatin1String("noisy") ? QStringLiteral("jpg") : QStringLiteral("png");
    QList<std::shared_ptr<DocumentResult>> results;
    Executor documents(QStringLiteral("documents"), 4); // a few at a time; their pages go to `pages`
    Executor pages(QStringLiteral("pages"));
    std::atomic<int> open{0};
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() != 2)
            continue;
        QStringList pageFiles;
        for (int n = 1;; ++n) {
            const QString file = scanFolder + QLatin1Char('/') + set + QLatin1Char('/') + fields[0]
                                 + QStringLiteral("/page-%1.").arg(n) + suffix;
            if (!QFile::exists(file))
                break;
            pageFiles.append(file);
        }
        auto result = std::make_shared<DocumentResult>();
        result->name = fields[0];
        result->pages = static_cast<int>(pageFiles.size());
        results.append(result);
        ++open;
        documents.start([=, &pages, &open] {
            const QStringList reference = wordsOf(textLayerOf(fields[1]));
            // Kept under the original's path from "pdf-text/" on, as the sample cases name it.
            const QString keepAs =
                scanFolder + QStringLiteral("/searchable-") + set + QLatin1Char('/')
                + fields[1].mid(std::max<qsizetype>(0, fields[1].indexOf(QLatin1String("pdf-text/"))));
            const QStringList found = recognisedWords(route, pageFiles, pages, keepAs);
            result->words = reference.size();
            result->found = countFound(reference, found);
            result->inText = countInText(reference, found.join(QString()));
            --open;
        });
    }
    // The editable PDF model does its changes on this thread: keep it turning.
    while (open > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);

    DocumentResult all;
    for (const auto& result : results) {
        const double total = std::max<qsizetype>(1, result->words);
        std::printf("%6.1f %% words  %6.1f %% in text  (%4lld words)  %s\n", 100.0 * result->found / total,
                    100.0 * result->inText / total, static_cast<long long>(result->words), qPrintable(result->name));
        all.words += result->words;
        all.found += result->found;
        all.inText += result->inText;
        all.pages += result->pages;
    }
    const double total = std::max<qsizetype>(1, all.words);
    std::printf("%s, %s: of %lld words on %d pages %.1f %% found as words, %.1f %% in the text (%.1f s)\n",
                qPrintable(set), qPrintable(route), static_cast<long long>(all.words), all.pages,
                100.0 * all.found / total, 100.0 * all.inText / total, timer.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ThreadLimit::ensureSingleThreadedEngines(argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("make"))
        return make(args[2], args[3]);
    if (args.size() >= 3 && args.size() <= 6 && args[1] == QLatin1String("measure")) {
        if (args.size() == 6) // in memory only: the user's settings file stays as it is
            UserDefaults::standard().registerDefaults({{RecognitionSettings::kLanguageKey, args[5]}});
        return measure(args[2], args.size() >= 4 ? args[3] : QStringLiteral("clean"),
                       args.size() >= 5 ? args[4] : QStringLiteral("words"));
    }
    std::fprintf(stderr, "usage: ocr_scans make <pdf folder> <scan folder>\n"
                         "       ocr_scans measure <scan folder> [clean|noisy] [words|image|pdf] [language code]\n");
    return 2;
}
