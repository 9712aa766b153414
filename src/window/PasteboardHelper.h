#pragma once

#include "window/PasteboardItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DocumentSchema;
class QMimeData;
class QYImport;
class QYTabrinoLibrary;

// The one object through which drops, paste, copy and drags of documents go. Reading hands what
// arrives to the library's import; writing offers documents as the three own record types and, for
// file managers and mail programs, as text/uri-list of copies of their PDFs. Main thread.
class PasteboardHelper
{
public:
    static PasteboardHelper& shared();

    static QStringList supportedPasteboardTypes();
    static bool containsSupportedType(const QMimeData* data);

    // Hands a drop or the clipboard to the library's import module; true when anything was taken.
    bool read(const QMimeData* data, QYTabrinoLibrary& library, QYImport* import,
              const QString& existingObjectUID = {}) const;

    // The item of one document whose payloads carry the records of `items` (not of the document
    // unless it is among them).
    PasteboardItem writerWithItem(const DocumentSchema& doc, const QList<const DocumentSchema*>& items) const;
    // What a copy or a drag of the documents offers: the own record types over all of them and the
    // copies of their PDFs in the library's temporary folder (documents without a file are left
    // out of that list). `library` gives the uid that tells a reader the records came from this
    // library, and makes the copies; without one the uid is new and no files are offered.
    std::unique_ptr<QMimeData> mimeDataForDocuments(const QList<DocumentSchema*>& docs,
                                                    const QYTabrinoLibrary* library) const;

private:
    PasteboardHelper() = default;
};
