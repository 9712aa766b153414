#include "library/DocumentReadError.h"

namespace {

QString defaultText(DocumentReadError code)
{
    switch (code) {
    case DocumentReadError::shouldNotOpen:
        return QStringLiteral("This library was made by an older version and has to be migrated first.");
    case DocumentReadError::invalidFormat:
        return QStringLiteral("This folder is not a library, or its identity file is damaged.");
    case DocumentReadError::newerVersionRequired:
        return QStringLiteral("This library was made by a newer version of the program.");
    case DocumentReadError::internalDatabase:
        return QStringLiteral("The library's database on this computer could not be opened.");
    case DocumentReadError::internalDatabaseNoRepair:
        return QStringLiteral("The library's database on this computer could not be opened or rebuilt.");
    case DocumentReadError::workspaceNotCreated: return QStringLiteral("The library could not be created.");
    }
    return {};
}

} // namespace

DomainError documentReadError(DocumentReadError code, const QString& reason)
{
    QString text = defaultText(code);
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return DomainError{
        kDocumentReadErrorDomain, static_cast<qint64>(code), {{DomainError::kLocalizedDescriptionKey, text}}};
}

DomainError incompleteLibraryError()
{
    return DomainError{kDocumentReadErrorDomain,
                       static_cast<qint64>(DocumentReadError::invalidFormat),
                       {{DomainError::kLocalizedDescriptionKey,
                         QStringLiteral("This library has not arrived completely yet: its identity file (info.json) "
                                        "is still missing. Wait until the cloud folder has brought everything, then "
                                        "open it again.")}}};
}

DomainError libraryInUseError(std::optional<qint64> holder)
{
    const QString process = holder ? QStringLiteral(" (process %1)").arg(*holder) : QString();
    return DomainError{kDocumentReadErrorDomain,
                       static_cast<qint64>(DocumentReadError::internalDatabase),
                       {{DomainError::kLocalizedDescriptionKey,
                         QStringLiteral("This library is already open in another Papyrant process on this computer%1. "
                                        "Only one process at a time can work on a library: close it there, or give "
                                        "the command to that process.")
                             .arg(process)}}};
}

bool isDocumentReadError(const DomainError& error, DocumentReadError code)
{
    return error.domain == kDocumentReadErrorDomain && error.code == static_cast<qint64>(code);
}
