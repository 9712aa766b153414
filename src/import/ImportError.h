#pragma once

#include <QString>

// The failures of one import operation. The first eleven are the operation's own cases in their
// fixed order; the others are the failures that the import reports instead of counting a document
// that the library does not really hold.
enum class ImportError {
    objectNotFound,
    noPrivateMOC,
    documentCreationFailed,
    unsupportedFileType,
    emailWithoutData,
    emailProcessingFailed,
    fileHasNoContent,
    htmlConversionFailed,
    dataMissing,
    utiMissing,
    operationCancelled,
    // Bytes that begin like a PDF but are cut short or damaged.
    damagedPDF,
    // The library did not take the file (write failed, or the stored copy differs).
    assetStoreFailed,
    // The document could not be saved into the library.
    saveFailed,
    // An XML invoice, while the program cannot read e-invoices.
    eInvoiceNotAvailable,
    // A local file that could not be read; the message carries the system's reason.
    fileReadFailed,
    // An address whose download failed or was refused; the message carries the reason.
    downloadFailed,
};

// One failure: its case and, for fileReadFailed and downloadFailed, the reason.
struct ImportFailure
{
    ImportError error = ImportError::operationCancelled;
    QString detail;

    // The English message (the localisation key), localised.
    QString message() const;
};

// The English message of a case, which is also its localisation key.
QString importErrorKey(ImportError error);
