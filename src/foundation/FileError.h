#pragma once

#include "foundation/Result.h"

#include <QString>

// What went wrong with a file operation.
enum class FileErrorCode {
    none,
    notFound, // the file or folder is not there
    tooLarge, // a read refused a file over its limit
    failed,   // the system refused or the operation broke off; the message says why
};

// A file operation that failed: its code and the system's reason.
struct FileError
{
    FileErrorCode code = FileErrorCode::failed;
    QString message;
};

// The answer of a fallible file call.
template <class T>
using FileResult = Result<T, FileError>;
