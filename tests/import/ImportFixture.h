#pragma once

// A library opened by the real library objects with the import module and observed folders
// attached, and the steps the other parts of the import build stood in for by small doubles.

#include "import/ImportAttachment.h"
#include "import/ImportQuestions.h"
#include "import/ImportSteps.h"
#include "import/QYImport.h"
#include "import/folders/QYSources.h"

#include "model/DocumentSchema.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"

#include "library/LibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>

namespace importtest {

// A one-page PDF whose page shows `text` (Latin-1, no parentheses or backslashes).
inline QByteArray textPDF(const QByteArray& text)
{
    const QByteArray stream = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        ">>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Stands in for the feature script: the text is what the page shows; "gross" is the number
// after "Betrag".
class FakeFeatures : public FeatureReader
{
public:
    std::optional<QVariantMap> parseFeaturesForImport(const QByteArray& pdf, QYTabrinoLibrary*) override
    {
        ++calls;
        return answerFor(pdf);
    }
    // The text alone, as the engine reads it: no call of the script.
    std::optional<QVariantMap> textForImport(const QByteArray& pdf) override
    {
        ++textReadings;
        std::optional<QVariantMap> answer = answerFor(pdf);
        if (answer)
            *answer = QVariantMap{{QStringLiteral("text"), answer->value(QStringLiteral("text"))}};
        return answer;
    }
    void populateDoc(const QVariantMap& info, DocumentSchema& doc, bool skipValues) override
    {
        if (skipValues || !info.contains(QStringLiteral("gross")))
            return;
        doc.setZqGross(Decimal::fromString(info.value(QStringLiteral("gross")).toString()));
    }
    std::atomic<int> calls{0};
    std::atomic<int> textReadings{0};

private:
    static std::optional<QVariantMap> answerFor(const QByteArray& pdf)
    {
        const auto match = QRegularExpression(QStringLiteral("\\((.*)\\) Tj")).match(QString::fromLatin1(pdf));
        if (!match.hasMatch() || match.captured(1).trimmed().isEmpty())
            return std::nullopt;
        QVariantMap answer{{QStringLiteral("text"), match.captured(1)}};
        const auto gross = QRegularExpression(QStringLiteral("Betrag (\\d+\\.\\d\\d)")).match(match.captured(1));
        if (gross.hasMatch())
            answer.insert(QStringLiteral("gross"), gross.captured(1));
        return answer;
    }
};

// Answers the import's questions as a test says.
class FakeQuestions : public ImportQuestions
{
public:
    bool askImportDuplicate() override
    {
        ++duplicateQuestions;
        return importDuplicate;
    }
    TrackFolderAnswer askTrackFolder(const QString&, bool& neverAskAgain) override
    {
        ++trackOffers;
        if (onTrackOffer)
            onTrackOffer();
        neverAskAgain = false;
        return TrackFolderAnswer::no;
    }
    bool confirmObservedFolder(const QString&) override
    {
        ++confirmations;
        return confirmFolders;
    }
    MissingFolderAnswer askMissingFolder(const QString& folderPath) override
    {
        missingFolders.append(folderPath);
        return missingFolderAnswer;
    }
    void showImportErrors(const QString& title, const QStringList& messages) override
    {
        shownTitles += title;
        shownErrors += messages;
    }

    bool importDuplicate = false;
    bool confirmFolders = false;
    int trackOffers = 0;
    std::function<void()> onTrackOffer;
    int duplicateQuestions = 0;
    int confirmations = 0;
    QStringList shownErrors;
    QStringList shownTitles;
    MissingFolderAnswer missingFolderAnswer = MissingFolderAnswer::keep;
    QStringList missingFolders;
};

// The source-list nodes asked for while it lives, in order.
class TreeSelections
{
public:
    TreeSelections()
        : m_token(NotificationCenter::defaultCenter().addObserver(
            NOTIFICATION_shouldSelectTreeNode, nullptr,
            [this](const Notification& n) { m_values.append(n.value.toString()); }))
    {
    }
    ~TreeSelections() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    TreeSelections(const TreeSelections&) = delete;
    TreeSelections& operator=(const TreeSelections&) = delete;

    const QStringList& values() const { return m_values; }

private:
    QStringList m_values;
    int m_token;
};

// The modules the program's session attaches to an open library, made anew for each opening.
struct ImportShell
{
    void attachTo(QYTabrinoLibrary& library)
    {
        module = QYImport::create(steps);
        module->trashDelayMs = 0;
        sources = QYSources::create(clock);
        attachImport(library, module, sources);
    }

    ImportSteps steps;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<QYImport> module;
    std::shared_ptr<QYSources> sources;
};

class ImportFixture : public librarytest::LibraryFixture
{
protected:
    static constexpr int kQueueGuardMs = 480'000;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        features = std::make_shared<FakeFeatures>();
        shell->steps.features = features;
        folder = root.filePath(QStringLiteral("inbox"));
        QDir().mkpath(folder);
    }

    // A library opened on the computer, with the import module and the observed folders attached.
    QYTabrinoLibraryPtr open(const QString& dataFolder)
    {
        auto library = LibraryFixture::open(dataFolder);
        if (library)
            shell->attachTo(*library);
        return library;
    }

    // The library of computer A, its window configured and its import queue released.
    QYTabrinoLibraryPtr openWithImport()
    {
        auto library = open(computerA);
        if (!library)
            return nullptr;
        shell->module->configure();
        shell->module->kickOffImports();
        return library;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(folder).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Imports the files as one batch a user started and waits for the batch's end.
    QYImportSessionPtr importBatch(const QList<QUrl>& urls, QYImportSessionPtr session = {})
    {
        if (!session) {
            session = std::make_shared<QYImportSession>();
            session->isManualMode = true;
        }
        shell->module->addImportWithUrls(urls, session);
        waitForQueue();
        return session;
    }

    // Until the queue has run empty and the main thread has taken in what the jobs posted.
    void waitForQueue()
    {
        // Only a guard against a queue that never empties: a batch with a scan starts the text
        // recognition engine, which under the sanitizers and a loaded machine takes minutes.
        EXPECT_TRUE(
            testsupport::pumpUntil([&] { return shell->module->importQueue()->operationCount() == 0; }, kQueueGuardMs));
        testsupport::pumpFor(50);
    }

    // The documents of the library that are not deleted.
    QList<DocumentSchema*> documents(QYTabrinoLibrary& library)
    {
        QList<DocumentSchema*> docs;
        for (ManagedObject* object : library.moc()->zqFetch(QStringLiteral("DocumentSchema"),
                                                            Predicate::withFormat(QStringLiteral("deleted_ <> TRUE"))))
            docs.append(static_cast<DocumentSchema*>(object));
        return docs;
    }

    std::shared_ptr<ImportShell> shell = std::make_shared<ImportShell>();
    std::shared_ptr<FakeQuestions> questions = std::make_shared<FakeQuestions>();
    ScopedService<ImportQuestions> questionsGuard{questions};
    std::shared_ptr<FakeFeatures> features;
    QString folder;
};

} // namespace importtest
