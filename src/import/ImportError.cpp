#include "import/ImportError.h"

#include "foundation/Localization.h"

QString importErrorKey(ImportError error)
{
    switch (error) {
    case ImportError::objectNotFound: return QStringLiteral("Did not find object to update.");
    case ImportError::noPrivateMOC: return QStringLiteral("Private MOC not found");
    case ImportError::documentCreationFailed: return QStringLiteral("Could not create document schema");
    case ImportError::unsupportedFileType: return QStringLiteral("Unsupported file type");
    case ImportError::emailWithoutData: return QStringLiteral("Email without data");
    case ImportError::emailProcessingFailed:
        return QStringLiteral("Email has not been handled due to internal error. Please contact support for help.");
    case ImportError::fileHasNoContent: return QStringLiteral("File has no content");
    case ImportError::htmlConversionFailed: return QStringLiteral("HTML to PDF conversion did fail");
    case ImportError::dataMissing: return QStringLiteral("Data missing");
    case ImportError::utiMissing: return QStringLiteral("UTI missing");
    case ImportError::operationCancelled: return QStringLiteral("Operation was cancelled");
    case ImportError::damagedPDF: return QStringLiteral("The PDF file is damaged or incomplete");
    case ImportError::assetStoreFailed: return QStringLiteral("The file could not be stored in the library");
    case ImportError::saveFailed: return QStringLiteral("The document could not be saved");
    case ImportError::eInvoiceNotAvailable: return QStringLiteral("E-invoices cannot be read yet");
    case ImportError::fileReadFailed: return QStringLiteral("The file could not be read");
    case ImportError::downloadFailed: return QStringLiteral("The address could not be downloaded");
    }
    return {};
}

QString ImportFailure::message() const
{
    const QString text = lc(importErrorKey(error));
    if ((error == ImportError::fileReadFailed || error == ImportError::downloadFailed) && !detail.isEmpty())
        return text + QStringLiteral(": ") + detail;
    return text;
}
