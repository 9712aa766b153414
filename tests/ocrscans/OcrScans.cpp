// Makes scans of the text PDFs among the sample invoices and measures how many of their words text
// recognition finds again.
//
//   ocr_scans make <pdf folder> <scan folder>
//       renders every page at 300 dpi: <scan folder>/clean/<document>/page-N.png, and a second set
//       as an office scanner or a phone gives it (a slight skew, blur, noise, JPEG compression):
//       <scan folder>/noisy/<document>/page-N.jpg. <document> is the PDF's path below the folder
//       with "/" as "__"; <scan folder>/documents.txt lists "<document>\t<pdf path>".
//   ocr_scans measure <scan folder> [clean|noisy] [language code]
//       recognises every page (pages in parallel, one engine per thread) and counts the words of
//       the original's text layer (pdftotext) that are found again, per document and in all, two
//       ways: as words among the recognised words, and in the recognised text, where a word may
//       stand without the space the text layer had ("19%" holds "19" and "%"). Each recognised
//       word or letter stands for one word of the original only. The language code, when given,
//       is the recognition language (the setting's default otherwise).
#include "import/ocr/RecognitionTask.h"
#include "import/ocr/ThreadLimit.h"

#include "foundation/UserDefaults.h"

#include <poppler-qt6.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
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

int measure(const QString& scanFolder, const QString& set)
{
    QFile list(scanFolder + QStringLiteral("/documents.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    QThreadPool pool;
    qsizetype allWords = 0;
    qsizetype allFound = 0;
    qsizetype allInText = 0;
    int pages = 0;
    QElapsedTimer timer;
    timer.start();
    const QString suffix = set == QLatin1String("noisy") ? QStringLiteral("jpg") : QStringLiteral("png");
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() != 2)
            continue;
        const QStringList reference = wordsOf(textLayerOf(fields[1]));
        QList<std::shared_ptr<RecognitionTask>> tasks;
        for (int n = 1;; ++n) {
            const QString file = scanFolder + QLatin1Char('/') + set + QLatin1Char('/') + fields[0]
                                 + QStringLiteral("/page-%1.").arg(n) + suffix;
            if (!QFile::exists(file))
                break;
            QFile bytes(file);
            std::optional<Image> image =
                bytes.open(QIODevice::ReadOnly) ? Image::decode(bytes.readAll()) : std::nullopt;
            tasks.append(RecognitionTask::start(image.value_or(Image()), PageRecognizer::engine(), &pool));
        }
        QStringList found;
        for (const auto& task : tasks) {
            const RecognitionTask::Outcome outcome = task->wait(std::chrono::minutes(10));
            if (outcome.page)
                for (const SmartFoundItem& item : outcome.page->items.value_or(QList<SmartFoundItem>()))
                    found.append(item.text.value_or(QString()));
        }
        pages += static_cast<int>(tasks.size());
        const qsizetype count = countFound(reference, found);
        const qsizetype inText = countInText(reference, found.join(QString()));
        allWords += reference.size();
        allFound += count;
        allInText += inText;
        const double total = std::max<qsizetype>(1, reference.size());
        std::printf("%6.1f %% words  %6.1f %% in text  (%4lld words)  %s\n", 100.0 * count / total,
                    100.0 * inText / total, static_cast<long long>(reference.size()), qPrintable(fields[0]));
        std::fflush(stdout);
    }
    const double total = std::max<qsizetype>(1, allWords);
    std::printf("%s: of %lld words on %d pages %.1f %% found as words, %.1f %% in the text (%.1f s)\n", qPrintable(set),
                static_cast<long long>(allWords), pages, 100.0 * allFound / total, 100.0 * allInText / total,
                timer.elapsed() / 1000.0);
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
    if (args.size() >= 3 && args.size() <= 5 && args[1] == QLatin1String("measure")) {
        if (args.size() == 5) // in memory only: the user's settings file stays as it is
            UserDefaults::standard().registerDefaults({{RecognitionSettings::kLanguageKey, args[4]}});
        return measure(args[2], args.size() >= 4 ? args[3] : QStringLiteral("clean"));
    }
    std::fprintf(stderr, "usage: ocr_scans make <pdf folder> <scan folder>\n"
                         "       ocr_scans measure <scan folder> [clean|noisy] [language code]\n");
    return 2;
}
