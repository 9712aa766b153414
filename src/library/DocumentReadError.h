#pragma once

#include "foundation/DomainError.h"

#include <QString>

#include <optional>

// Why a library package could not be opened; the code is the case number.
enum class DocumentReadError {
    shouldNotOpen = 0,            // a previous-generation package (after the migration question)
    invalidFormat = 1,            // no readable info.json, no workspace id, or another workspace type
    newerVersionRequired = 2,     // info.json of API version 4 or higher
    internalDatabase = 3,         // the per-device store could not be set up
    internalDatabaseNoRepair = 4, // the store file could not be added, and the rebuild failed too
    workspaceNotCreated = 5,
};

inline const QString kDocumentReadErrorDomain = QStringLiteral("DocumentReadError");

// The error object handed to the caller of an opening; `reason` goes to its description.
DomainError documentReadError(DocumentReadError code, const QString& reason = {});
// invalidFormat for a package whose change logs are there but whose identity file is not yet: a
// library that a cloud folder is still bringing.
DomainError incompleteLibraryError();
// internalDatabase for a library that another process of this computer has open (`holder`: its
// process id when known): the per-device store is that process's while it runs.
DomainError libraryInUseError(std::optional<qint64> holder);
// Whether the error is one of the above with that code.
bool isDocumentReadError(const DomainError& error, DocumentReadError code);
