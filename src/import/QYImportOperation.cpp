#include "import/QYImportOperation.h"

#include "import/EmailMessage.h"
#include "import/ImportAssetStore.h"
#include "import/ImportQuestions.h"
#include "import/ImportTrash.h"
#include "import/ImportTypes.h"

#include "library/DocumentExchangeRates.h"
#include "library/QYExchangeRate.h"
#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/ImportServices.h"

#include "pdf/QYPDFDocument.h"
#include "pdf/SmartPDFDocument.h"

#include "foundation/FileSystem.h"
#include "foundation/FileUtils.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/ShownText.h"
#include "foundation/TextUtils.h"

#include <QFile>
#include <QFileInfo>

#include <sys/xattr.h>

#include <utility>

namespace {

// An extended attribute of a file as UTF-8 text; empty when it has none.
QString extendedAttribute(const QString& path, const char* name)
{
    const QByteArray file = QFile::encodeName(path);
    char buffer[4096];
    const ssize_t length = getxattr(file.constData(), name, buffer, sizeof buffer);
    return length > 0 ? QString::fromUtf8(buffer, length) : QString();
}

// The freedesktop tags of a file: "user.xdg.tags", separated by commas.
QStringList fileTags(const QString& path)
{
    QStringList tags;
    for (const QString& tag : extendedAttribute(path, "user.xdg.tags").split(QLatin1Char(',')))
        if (!tag.trimmed().isEmpty())
            tags.append(tag.trimmed());
    return tags;
}

QString fileComment(const QString& path)
{
    return extendedAttribute(path, "user.xdg.comment");
}

QString logName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

// A plain-text mail body as a page to render: its lines as they are, long ones wrapped.
QString htmlOfPlainText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    return QStringLiteral("<html><head></head><body><pre style=\"white-space: pre-wrap; font-family: inherit\">")
           + text.toHtmlEscaped() + QStringLiteral("</pre></body></html>");
}

} // namespace

std::shared_ptr<QYImportOperation> QYImportOperation::create(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                             ImportSteps steps)
{
    if (!library) {
        MuraLogger::error(QStringLiteral("#import an operation without a library"));
        return nullptr;
    }
    return std::shared_ptr<QYImportOperation>(new QYImportOperation(library, std::move(steps)));
}

QYImportOperation::QYImportOperation(const std::shared_ptr<QYTabrinoLibrary>& library, ImportSteps steps)
    : fileSystem(FileSystem::local()), m_library(library), m_steps(std::move(steps))
{
}

QString QYImportOperation::documentUID() const
{
    return m_docUID;
}

bool QYImportOperation::saveToMain()
{
    if (!m_privateMOC)
        return false;
    return m_steps.save ? m_steps.save->saveToMain(*m_privateMOC) : m_privateMOC->zqSaveToParent();
}

bool QYImportOperation::selectsAfterImport() const
{
    // An update replaces the file of a document the user is looking at: it is not selected, and
    // nothing else of the batch changes because of it.
    if (!objectUID.isEmpty())
        return false;
    return !importSession || importSession->selectAfterImport;
}

// --- The run ---

void QYImportOperation::main()
{
    if (isCancelled())
        return;
    const auto library = m_library.lock();
    if (!library) {
        MuraLogger::warning(QStringLiteral("#import Library is nil, cannot perform import"));
        return;
    }
    if (!library->moc()) {
        MuraLogger::warning(QStringLiteral("#import Library moc is nil, cannot perform import"));
        return;
    }
    m_privateMOC = library->moc()->zqPrivateMOC();
    if (!m_privateMOC) {
        MuraLogger::warning(QStringLiteral("Error during import: subMoc was not created"));
        return;
    }
    // Its changes say they are an import's, so that what follows the library's saves can tell.
    m_privateMOC->setChangeOrigin(ChangeOrigin::Import);

    Stage stage = mainImport();
    if (stage)
        stage = handleSuccessfulImport();
    if (!stage) {
        if (isCancelled())
            cancelCleanup();
        else
            handleImportError(stage.error());
    }
    cleanup();
    m_holds.clear();
}

QYImportOperation::Stage QYImportOperation::checkCancelled() const
{
    if (isCancelled())
        return Failure{ImportFailure{ImportError::operationCancelled, {}}};
    return {};
}

QYImportOperation::Stage QYImportOperation::mainImport()
{
    m_assetOriginal.clear();
    m_originalData.clear();
    m_data.clear();
    if (Stage stage = loadExistingObject(); !stage)
        return stage;
    loadImportData();
    prepareDataFromURL();
    if (Stage stage = checkCancelled(); !stage)
        return stage;

    if (isDuplicate()) {
        // File names are the user's: info lines say only that it happened.
        MuraLogger::info(QStringLiteral("#import item is a duplicate, skipping import."));
        MuraLogger::debug(QStringLiteral("#import ") + logName(name) + QStringLiteral(" is a duplicate"));
        if (importSession)
            importSession->addDuplicate();
        bool importAnyway = false;
        if (importSession && !importSession->selectAfterImport)
            importAnyway = zqRunOnMainSync([this] { return askImportDuplicate(); });
        if (!importAnyway) {
            m_skipped = true;
            // The user who imported it hears at the end of the batch that it was there already;
            // an observed folder's batch stays silent.
            if (importSession && importSession->sourceID.isEmpty())
                importSession->addNotice((name.isEmpty() ? url.fileName() : name) + QStringLiteral(": ")
                                         + lc(QStringLiteral("already in the library; skipped")));
            return {};
        }
    }

    if (Stage stage = createDocument(); !stage)
        return stage;
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    if (Stage stage = m_context.isRemoteURL ? importRemoteURL() : convertByType(); !stage)
        return stage;
    if (m_data.isEmpty())
        return Failure{ImportFailure{ImportError::fileHasNoContent, {}}};
    if (Stage stage = checkWorkingBytesArePDF(); !stage)
        return stage;
    if (Stage stage = extractFeaturesAndText(); !stage)
        return stage;
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    applyFeatures();
    markRecognisedTextLayer();
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    return finishDocument();
}

// --- Preparing the source ---

QYImportOperation::Stage QYImportOperation::loadExistingObject()
{
    if (objectUID.isEmpty())
        return {};
    if (!m_privateMOC)
        return Failure{ImportFailure{ImportError::noPrivateMOC, {}}};
    m_privateMOC->performAndWait(
        [&] { m_doc = BaseSchema::zqGetRecord<DocumentSchema>(m_privateMOC.get(), objectUID); });
    if (!m_doc)
        return Failure{ImportFailure{ImportError::objectNotFound, {}}};
    m_docUID = objectUID;
    m_context.needsValuesFromFeatures = false;
    return {};
}

void QYImportOperation::loadImportData()
{
    if (importData.isEmpty() || importUTI.isEmpty())
        return;
    m_originalData = importData;
    m_data = importData;
    m_originalUTI = importUTI;
    m_uti = importUTI;
}

void QYImportOperation::prepareDataFromURL()
{
    if (url.isEmpty())
        return;
    if (!url.isLocalFile()) {
        m_context.isRemoteURL = true;
        return;
    }
    const QString path = url.toLocalFile();
    if (!ImportTypes::isSupportedFileName(path)) {
        MuraLogger::warning(QStringLiteral("File type not supported of ") + url.toString());
        return;
    }
    m_assetOriginal = zqGetNormalizedPath(path).value_or(path);
    if (objectUID.isEmpty()) {
        // The desktop's tags and comment of the file (and the tags of its folder).
        QStringList tags = fileTags(m_assetOriginal);
        tags += fileTags(QFileInfo(m_assetOriginal).path());
        m_context.tagNames = tags;
        m_context.notes = fileComment(m_assetOriginal);
    }
}

bool QYImportOperation::isDuplicate()
{
    const auto library = m_library.lock();
    const QString description = QStringLiteral("<import ") + logName(name) + QLatin1Char('>');
    if (!library) {
        MuraLogger::error(QStringLiteral("Library is nil in ") + description);
        return false;
    }
    if (!m_privateMOC) {
        MuraLogger::error(QStringLiteral("Private MOC is nil in ") + description);
        return false;
    }
    if (!importSession) {
        MuraLogger::error(QStringLiteral("Import session is nil in ") + description);
        return false;
    }
    std::optional<QString> uid;
    if (!m_assetOriginal.isEmpty())
        uid = library->duplicatesCache().findDuplicate(QUrl::fromLocalFile(m_assetOriginal), &m_reservation);
    else if (!m_originalData.isEmpty())
        uid = library->duplicatesCache().findDuplicate(m_originalData, &m_reservation);
    if (!uid)
        return false;
    if (!importSession->sourceID.isEmpty())
        return true;

    bool changed = false;
    m_privateMOC->performAndWait([&] {
        auto* found = BaseSchema::zqGetRecord<DocumentSchema>(m_privateMOC.get(), *uid);
        if (!found)
            return;
        if (found->zqIsArchived() && importSession->isManualMode)
            found->setZqIsArchived(false);
        found->setValue(attr::importGroupDate, importSession->date());
        found->setValue(attr::statusCode, 333);
        changed = true;
    });
    if (changed) {
        if (!saveToMain())
            MuraLogger::warning(QStringLiteral("#import the duplicate found again could not be saved"));
        NotificationCenter::defaultCenter().postOnMain(NOTIFICATION_shouldUpdateView);
    }
    return true;
}

bool QYImportOperation::askImportDuplicate()
{
    const auto questions = importQuestions();
    return questions && questions->askImportDuplicate();
}

QYImportOperation::Stage QYImportOperation::createDocument()
{
    if (!m_privateMOC)
        return Failure{ImportFailure{ImportError::noPrivateMOC, {}}};
    bool made = true;
    m_privateMOC->performAndWait([&] {
        if (!m_doc) {
            m_doc = DocumentSchema::zqMakeDocumentSchema(m_privateMOC.get());
            if (!m_doc) {
                made = false;
                return;
            }
            m_createdDocument = true;
            m_docUID = m_doc->uid();
            m_doc->setZqGross(std::nullopt);
            m_doc->setValue(attr::title, url.isEmpty() ? QString()
                                                       : ShownText::shortened(QFileInfo(url.path()).fileName(),
                                                                              ShownText::kMaxTitleLength));
            QString notes = importSession ? importSession->notes : QString();
            if (notes.isEmpty())
                notes = m_context.notes;
            m_doc->setValue(attr::notes, notes.isNull() ? QStringLiteral("") : notes);
            m_doc->setValue(attr::importGroupDate,
                            importSession ? importSession->date() : QDateTime::currentDateTimeUtc());
            m_doc->setValue(attr::currencyCode, m_doc->defaultCurrencyCode());
            m_doc->zqTagsSetByString(m_context.tagNames.value_or(QStringList()));
        }
        m_doc->setValue(attr::busy, true);
        if (m_doc->stringValue(attr::urlString).isEmpty() && m_assetOriginal.isEmpty() && !url.isEmpty())
            m_doc->setValue(attr::urlString, url.toString(QUrl::FullyEncoded));
    });
    if (!made)
        return Failure{ImportFailure{ImportError::documentCreationFailed, {}}};
    // The library shows the document as being imported from now on.
    if (!saveToMain())
        return Failure{ImportFailure{ImportError::saveFailed, {}}};
    return {};
}

// --- Converting by type ---

QYImportOperation::Stage QYImportOperation::loadLocalFileData(const QString& path)
{
    QByteArray bytes;
    const FileResult<void> status = fileSystem->readFile(path, kMaxFileSize, bytes);
    if (!status.ok()) {
        MuraLogger::warning(QStringLiteral("Failed to load local file data: ") + status.error().message);
        return Failure{ImportFailure{ImportError::fileReadFailed, status.error().message}};
    }
    if (bytes.isEmpty())
        return {};
    m_originalData = bytes;
    m_data = bytes;
    m_originalUTI = ImportTypes::typeOfFile(path);
    m_uti = m_originalUTI;
    return {};
}

bool QYImportOperation::utiConforms(const QString& type) const
{
    return ImportTypes::conforms(m_uti, type);
}

QYImportOperation::Stage QYImportOperation::convertByType()
{
    if (!m_assetOriginal.isEmpty()) {
        if (Stage stage = loadLocalFileData(m_assetOriginal); !stage)
            return stage;
        if (m_data.isEmpty())
            return Failure{ImportFailure{ImportError::fileHasNoContent, {}}};
    }
    if (utiConforms(ImportTypes::kPDF))
        return parseEInvoicePDF();
    if (utiConforms(ImportTypes::kHTML))
        return convertHTMLToPDF();
    if (utiConforms(ImportTypes::kXML))
        return convertXMLToPDF();
    if (utiConforms(ImportTypes::kImage))
        return runOCR();
    if (utiConforms(ImportTypes::kEmailMessage))
        return processEmailContent();
    return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
}

void QYImportOperation::assignGuessedContact()
{
    const QString contact = m_doc->zqGuessContact();
    if (!contact.isEmpty())
        m_doc->assignSmartContact(contact, false, true);
}

QYImportOperation::Stage QYImportOperation::parseEInvoicePDF()
{
    if (!m_steps.einvoices || !m_steps.einvoices->isAvailable() || m_originalData.isEmpty() || !m_doc)
        return {};
    m_privateMOC->performAndWait([&] {
        if (m_steps.einvoices->parseEInvoicePDF(m_originalData, *m_doc, !m_context.needsValuesFromFeatures)) {
            m_context.valuesFromEInvoice = true;
            m_doc->zqTagsSetByString({QStringLiteral("e-invoice")});
            assignGuessedContact();
        }
    });
    return {};
}

QYImportOperation::Stage QYImportOperation::convertXMLToPDF()
{
    if (!m_steps.einvoices || !m_steps.einvoices->isAvailable())
        return Failure{ImportFailure{ImportError::eInvoiceNotAvailable, {}}};
    if (m_originalData.isEmpty() || !m_doc)
        return {};
    m_privateMOC->performAndWait([&] {
        const auto pdf = m_steps.einvoices->pdfFromXML(m_originalData, *m_doc, !m_context.needsValuesFromFeatures);
        if (!pdf || !ImportTypes::isCompletePDF(*pdf))
            return;
        m_data = *pdf;
        m_context.valuesFromEInvoice = true;
        m_doc->zqTagsSetByString({QStringLiteral("e-invoice")});
        assignGuessedContact();
    });
    return {};
}

QYImportOperation::Stage QYImportOperation::convertHTMLToPDF()
{
    if (!m_steps.html || m_originalData.isEmpty())
        return Failure{ImportFailure{ImportError::htmlConversionFailed, {}}};
    const auto pdf = m_steps.html->pdfFromData(m_originalData);
    if (!pdf || pdf->isEmpty())
        return Failure{ImportFailure{ImportError::htmlConversionFailed, {}}};
    m_data = *pdf;
    m_privateMOC->performAndWait([&] { m_doc->setValue(attr::ocr, false); });
    return {};
}

QYImportOperation::Stage QYImportOperation::runOCR()
{
    if (m_data.isEmpty())
        return Failure{ImportFailure{ImportError::dataMissing, {}}};
    if (m_uti.isEmpty())
        return Failure{ImportFailure{ImportError::utiMissing, {}}};
    if (!m_steps.recognizer) {
        MuraLogger::warning(QStringLiteral("#import text recognition is not available"));
        // An image without recognition cannot become the document's PDF.
        return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
    }
    const auto pdf = m_steps.recognizer->makeSearchablePDF(m_data, m_uti);
    if (!pdf || !ImportTypes::isCompletePDF(*pdf))
        return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
    m_data = *pdf;
    m_privateMOC->performAndWait([&] { m_doc->setValue(attr::ocr, true); });
    return {};
}

// The message's first PDF attachment, else its first image (recognised), else its rendered body
// (HTML, else plain text).
// The message itself stays the original file.
QYImportOperation::Stage QYImportOperation::processEmailContent()
{
    if (m_data.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Email without data"));
        return Failure{ImportFailure{ImportError::emailWithoutData, {}}};
    }
    const auto mail = EmailMessage::fromData(m_data);
    if (!mail || !m_doc) {
        MuraLogger::warning(QStringLiteral("No email instance"));
        return Failure{ImportFailure{ImportError::emailProcessingFailed, {}}};
    }
    m_privateMOC->performAndWait([&] {
        m_doc->setValue(attr::title, ShownText::shortened(mail->subject, ShownText::kMaxTitleLength));
        m_doc->setDayDate(mail->date);
        m_doc->setValue(attr::urlString, mail->urlString);
    });
    if (!(importSession && importSession->isAltMode)) {
        const EmailMessage::Attachment* chosen = nullptr;
        for (const auto& attachment : mail->attachments)
            if (ImportTypes::looksLikePDF(attachment.data)) {
                chosen = &attachment;
                break;
            }
        QString imageType;
        if (!chosen)
            for (const auto& attachment : mail->attachments) {
                imageType = ImportTypes::typeForMime(attachment.mimeType);
                if (!ImportTypes::conforms(imageType, ImportTypes::kImage))
                    imageType = ImportTypes::typeForExtension(QFileInfo(attachment.fileName).suffix());
                if (ImportTypes::conforms(imageType, ImportTypes::kImage)) {
                    chosen = &attachment;
                    break;
                }
            }
        if (chosen) {
            MuraLogger::info(QStringLiteral("#import Email handle attachment"));
            m_privateMOC->performAndWait([&] {
                m_doc->setValue(attr::title, ShownText::shortened(chosen->fileName, ShownText::kMaxTitleLength));
            });
            m_data = chosen->data;
            if (imageType.isEmpty() || ImportTypes::looksLikePDF(chosen->data)) {
                m_uti = ImportTypes::kPDF;
                return {};
            }
            m_uti = imageType;
            return m_data.isEmpty() ? Stage() : runOCR();
        }
    }
    QString html = mail->bodyHTML.isEmpty() ? htmlOfPlainText(mail->bodyText) : mail->bodyHTML;
    if (html.isEmpty()) {
        // No body to show and no attachment the import reads (a document of a word processor).
        MuraLogger::warning(QStringLiteral("#import Email without a body or an attachment to import"));
        return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
    }
    MuraLogger::info(QStringLiteral("#import Email handle html"));
    html.replace(QStringLiteral("<head>"),
                 QStringLiteral(
                     "<head><style>\nbody {margin: 2em; font-family: Helvetica, Arial, sans-serif, sans;}\n</style>"));
    if (!m_steps.html)
        return Failure{ImportFailure{ImportError::htmlConversionFailed, {}}};
    const auto pdf = m_steps.html->pdfFromHTML(html);
    if (!pdf || pdf->isEmpty())
        return Failure{ImportFailure{ImportError::htmlConversionFailed, {}}};
    // The type stays the message's: a rendered body has its text and needs no recognition.
    m_data = *pdf;
    m_privateMOC->performAndWait([&] { m_doc->setValue(attr::ocr, false); });
    return {};
}

// A web address: a PDF or an image is downloaded (http and https only), any other address is
// rendered as a page. What arrives goes by what it is, not by what the address suggested.
QYImportOperation::Stage QYImportOperation::importRemoteURL()
{
    if (url.isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
    const QString extensionType = ImportTypes::typeForExtension(QFileInfo(url.path()).suffix());
    const bool download = url.host() == u"localhost" || ImportTypes::conforms(extensionType, ImportTypes::kPDF)
                          || ImportTypes::conforms(extensionType, ImportTypes::kImage);
    if (!download) {
        m_originalUTI = ImportTypes::kHTML;
        m_uti = ImportTypes::kHTML;
        const auto pdf = m_steps.html ? m_steps.html->pdfFromURL(url) : std::nullopt;
        if (!pdf || pdf->isEmpty())
            return Failure{ImportFailure{ImportError::htmlConversionFailed, {}}};
        m_data = *pdf;
        return {};
    }
    if (!m_steps.downloader)
        return Failure{ImportFailure{ImportError::fileHasNoContent, {}}};
    const Download answer = m_steps.downloader->download(url);
    if (!answer.error.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Failed to load data from URL: ") + answer.error);
        return Failure{ImportFailure{ImportError::downloadFailed, answer.error}};
    }
    if (answer.data.isEmpty())
        return {};
    QString type =
        ImportTypes::looksLikePDF(answer.data) ? ImportTypes::kPDF : ImportTypes::typeForMime(answer.mimeType);
    m_originalData = answer.data;
    m_data = answer.data;
    m_originalUTI = type;
    m_uti = type;
    if (ImportTypes::conforms(type, ImportTypes::kImage))
        return runOCR();
    return {};
}

// Only a PDF becomes the document's PDF: an XML invoice that was not rendered, a download that
// is a web page or a file cut short never does.
QYImportOperation::Stage QYImportOperation::checkWorkingBytesArePDF()
{
    if (ImportTypes::isCompletePDF(m_data))
        return {};
    if (ImportTypes::looksLikePDF(m_data))
        return Failure{ImportFailure{ImportError::damagedPDF, {}}};
    return Failure{ImportFailure{ImportError::unsupportedFileType, {}}};
}

// --- Features ---

QYImportOperation::Stage QYImportOperation::extractFeaturesAndText()
{
    MuraLogger::info(QStringLiteral("#import Process ") + m_docUID + QStringLiteral(" with uti=")
                     + (m_uti.isEmpty() ? QStringLiteral("unknown") : m_uti));
    MuraLogger::debug(QStringLiteral("#import source ") + logName(QFileInfo(url.path()).fileName()));
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    runFeatureScript();
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    if (utiConforms(ImportTypes::kPDF))
        return handlePDFOCRIfNeeded();
    return {};
}

void QYImportOperation::runFeatureScript()
{
    if (m_context.features || m_data.isEmpty() || !m_steps.features)
        return;
    // Where the answer's values would not be applied, the script's run would be lost: only the
    // text, which the PDF engine gives, is read.
    if (!m_context.featuresGiveValues()) {
        m_context.features = m_steps.features->textForImport(m_data);
        return;
    }
    const auto library = m_library.lock();
    m_context.features = m_steps.features->parseFeaturesForImport(m_data, library.get());
}

bool QYImportOperation::needsRecognition(const QString& text)
{
    int letters = 0;
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            ++letters;
    MuraLogger::debug(QStringLiteral("Result: %1 letters").arg(letters));
    return letters < 9;
}

QYImportOperation::Stage QYImportOperation::handlePDFOCRIfNeeded()
{
    QString text;
    if (m_context.features)
        text = m_context.features->value(QStringLiteral("text")).toString();
    if (!needsRecognition(text))
        return {};
    if (!m_steps.recognizer) {
        MuraLogger::info(QStringLiteral("#import ") + m_docUID
                         + QStringLiteral(" has no text; recognition not available"));
        return {};
    }
    const auto pdf = m_steps.recognizer->makeSearchablePDF(m_data, m_uti);
    if (!pdf || !ImportTypes::isCompletePDF(*pdf))
        return checkCancelled();
    m_data = *pdf;
    m_privateMOC->performAndWait([&] { m_doc->setValue(attr::ocr, true); });
    if (Stage stage = checkCancelled(); !stage)
        return stage;
    // The answer for the text before recognition must not stand in for the one after it; only
    // when the recognised text gives none is the first answer kept.
    std::optional<QVariantMap> first = std::exchange(m_context.features, std::nullopt);
    runFeatureScript();
    if (!m_context.features)
        m_context.features = std::move(first);
    return {};
}

// The words of a text layer that a recognition program made carry no confidence, so the feature
// script does not see them as recognised; the program's name in the PDF says they are.
void QYImportOperation::markRecognisedTextLayer()
{
    if (!m_doc)
        return;
    bool recognised = false;
    m_privateMOC->performAndWait([&] { recognised = m_doc->flagValue(attr::ocr).value_or(false); });
    if (recognised)
        return;
    const SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(m_data);
    if (document && QYPDFDocument::isOCRDocument(*document))
        m_privateMOC->performAndWait([&] { m_doc->setValue(attr::ocr, true); });
}

void QYImportOperation::applyFeatures()
{
    if (!m_context.features || m_context.features->isEmpty())
        return;
    const QVariant textValue = m_context.features->value(QStringLiteral("text"));
    if (textValue.typeId() != QMetaType::QString)
        return;
    const QString text = textValue.toString();
    if (mura::strip(text).size() < 9 || !m_doc)
        return;
    m_privateMOC->performAndWait([&] {
        if (m_doc->stringValue(attr::content).isEmpty()) {
            m_doc->setValue(attr::content, text);
            if (const auto services = importServices())
                m_doc->setValue(attr::metaData, services->tokenStringForPosition(*m_doc));
        }
        if (!m_context.needsValuesFromFeatures)
            return;
        if (m_context.featuresGiveValues()) {
            if (m_steps.features)
                m_steps.features->populateDoc(*m_context.features, *m_doc, false);
            assignGuessedContact();
        }
        // Only a document in another currency needs a rate.
        if (!m_doc->isDefaultCurrency()) {
            DocumentExchangeRateRecord record(*m_doc);
            QYExchangeRate::shared().updateExchangeRateFromCache(record);
        }
    });
}

// --- Finishing ---

QYImportOperation::Stage QYImportOperation::finishDocument()
{
    if (!m_doc)
        return {};
    if (!m_context.isRemoteURL && !m_assetOriginal.isEmpty())
        m_privateMOC->performAndWait([&] {
            if (m_doc->stringValue(attr::urlString).isEmpty())
                m_doc->setValue(attr::urlString, QUrl::fromLocalFile(m_assetOriginal).toString());
        });
    if (Stage stage = storeAssets(); !stage)
        return stage;
    m_privateMOC->performAndWait([&] { m_doc->setValue(attr::busy, false); });
    return {};
}

// Stores the PDF and, when it differs, the source file. The library takes them on the main thread
// while this thread waits until they are stored, or until the library's asset store has stood
// still for ten seconds: files that come after that are not the document's. The
// library writes each file before it hands out the reference, and the reference's size and
// checksum must be those of the bytes: only then is the document's file taken to be in the library.
QYImportOperation::Stage QYImportOperation::storeAssets()
{
    const auto library = m_library.lock();
    if (!library || !m_doc || m_data.isEmpty())
        return Failure{ImportFailure{ImportError::assetStoreFailed, {}}};
    ImportAssetStore::Request request;
    if (!m_assetOriginal.isEmpty())
        request.fileName = zqGetLastPathComponent(m_assetOriginal).value_or(m_assetOriginal);
    m_privateMOC->performAndWait([&] {
        request.currentAsset = m_doc->zqAsset();
        request.currentOriginal = m_doc->zqAssetOriginal();
    });
    m_previousAsset = request.currentAsset;
    m_previousOriginal = request.currentOriginal;
    request.pdf = m_data;
    MuraLogger::debug(QStringLiteral("#import originalUTI=")
                      + (m_originalUTI.isEmpty() ? QStringLiteral("nil") : m_originalUTI) + QStringLiteral(" data=")
                      + (m_originalData.isEmpty() ? QStringLiteral("nil") : QStringLiteral("exists"))
                      + QStringLiteral(", mime"));
    const bool withOriginal = !m_originalUTI.isEmpty() && !m_originalData.isEmpty() && m_originalData != m_data;
    if (withOriginal) {
        request.original = m_originalData;
        request.originalMime = ImportTypes::mimeForType(m_originalUTI);
    }

    const ImportAssetStore::Stored stored = ImportAssetStore::store(library, request);
    // A new file of the package goes again when the import does not end with it saved.
    m_storedReferences.append(stored.newReferences);
    auto matches = [&](const std::optional<QString>& reference, const QByteArray& bytes) {
        if (!reference)
            return false;
        const auto key = DuplicateCache::keyFromAssetUrl(*reference);
        if (!key || !(*key == DuplicateCache::keyForData(bytes))) {
            MuraLogger::warning(QStringLiteral("#import stored file of ") + m_docUID
                                + QStringLiteral(" does not match"));
            return false;
        }
        return true;
    };
    if (!stored.inTime || !matches(stored.asset, m_data) || (withOriginal && !matches(stored.original, m_originalData)))
        return Failure{ImportFailure{ImportError::assetStoreFailed, {}}};
    m_assetReference = *stored.asset;
    if (withOriginal)
        m_originalReference = *stored.original;
    m_privateMOC->performAndWait([&] {
        m_doc->setZqAsset(m_assetReference);
        if (!m_originalReference.isEmpty())
            m_doc->setZqAssetOriginal(m_originalReference);
    });
    return {};
}

// --- Outcome ---

QYImportOperation::Stage QYImportOperation::handleSuccessfulImport()
{
    if (!m_doc) {
        MuraLogger::debug(QStringLiteral("#import doc is nil, no imports?"));
        return {};
    }
    const bool select = selectsAfterImport();
    m_privateMOC->performAndWait([&] {
        m_doc->setValue(attr::busy, false);
        m_doc->setValue(attr::statusMessage, QVariant());
    });
    if (!saveToMain())
        return Failure{ImportFailure{ImportError::saveFailed, {}}};
    if (m_docUID.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#import Error during import: could not retrieve docUID"));
        return {};
    }
    m_storedReferences.clear(); // the saved document holds them now
    if (importSession && !m_skipped)
        importSession->addImported(m_docUID);
    m_reservation.reset(); // the document holds the file now
    postImportNotifications(m_docUID, select);
    handleDeleteAfterImport();
    return {};
}

void QYImportOperation::postImportNotifications(const QString& uid, bool select)
{
    zqRunOnMainAsync([uid, select, session = importSession, library = m_library] {
        if (select)
            if (const auto lib = library.lock(); lib && lib->moc())
                if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(lib->moc().get(), uid);
                    doc && !doc->isDefaultCurrency()) {
                    DocumentExchangeRateRecord record(*doc);
                    QYExchangeRate::shared().asyncUpdateExchangeRateForDocument(
                        record, DocumentExchangeRateContext::forContext(*lib->moc()));
                }
        QVariantMap object{{QStringLiteral("docUID"), uid}};
        object.insert(QStringLiteral("session"), session ? QVariant::fromValue(session) : QVariant());
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_didImportItem, object);
        if (select)
            NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectDocumentByUID, uid);
    });
}

void QYImportOperation::handleDeleteAfterImport()
{
    if (!importSession || !importSession->deleteAfterImport || m_assetOriginal.isEmpty() || m_skipped)
        return;
    // The original goes only while it is still the file the library stored: a file that was
    // rewritten since it was read stays where it is.
    const auto onDisk = DuplicateCache::keyForFile(m_assetOriginal);
    if (!onDisk || !(*onDisk == DuplicateCache::keyForData(m_originalData))) {
        MuraLogger::warning(QStringLiteral("#import original of ") + m_docUID
                            + QStringLiteral(" changed after it was read; not moved to the trash"));
        return;
    }
    const QString path = m_assetOriginal;
    const int delay = trashDelayMs;
    zqRunOnMainAsync([path, delay] { scheduleTrash(path, delay); });
}

void QYImportOperation::handleImportError(const ImportFailure& failure)
{
    const QString message = failure.message();
    MuraLogger::warning(QStringLiteral("Error during import: ") + message);
    QString title;
    if (m_doc && m_privateMOC)
        m_privateMOC->performAndWait([&] { title = m_doc->title(); });
    if (title.isEmpty())
        title = QStringLiteral("Unknown");
    if (importSession)
        importSession->addErrorMessage(ShownText::shortened(title, ShownText::kMaxTitleLength) + QStringLiteral(": ")
                                       + message);
    cancelCleanup();
}

void QYImportOperation::cancelCleanup()
{
    if (const auto library = m_library.lock(); library && m_reservation)
        library->duplicatesCache().releaseReservation(*m_reservation);
    m_reservation.reset();
    if (!m_doc || !m_privateMOC)
        return;
    bool changed = false;
    const bool storedFiles = !m_storedReferences.isEmpty();
    m_privateMOC->performAndWait([&] {
        if (!m_doc->flagValue(attr::busy).value_or(false) && !m_createdDocument && !storedFiles)
            return;
        changed = true;
        if (m_createdDocument) {
            m_privateMOC->deleteObject(m_doc);
            return;
        }
        m_doc->setValue(attr::busy, false);
        // A document that was there before keeps the files it had.
        if (storedFiles) {
            m_doc->setZqAsset(m_previousAsset);
            m_doc->setZqAssetOriginal(m_previousOriginal);
        }
    });
    if (changed && !saveToMain()) {
        // The record may still reach the store with the new references later: its files stay.
        MuraLogger::warning(QStringLiteral("#import clean-up of ") + m_docUID + QStringLiteral(" could not be saved"));
        return;
    }
    removeStoredFiles();
}

void QYImportOperation::removeStoredFiles()
{
    const auto library = m_library.lock();
    const QStringList references = std::exchange(m_storedReferences, {});
    if (library)
        ImportAssetStore::removeFiles(*library, references, QStringLiteral("stored file of ") + m_docUID);
}

void QYImportOperation::cleanup()
{
    m_doc = nullptr;
    m_privateMOC.reset();
    m_data.clear();
    m_originalData.clear();
    m_uti.clear();
    m_originalUTI.clear();
    m_assetOriginal.clear();
    MuraLogger::info(QStringLiteral("#import Import operation finished"));
}
