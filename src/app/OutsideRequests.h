#pragma once

#include "app/ImportSessionOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>

// What the routing of outside requests drives: the library controller, the import of the current
// library and the support form. The application delegate implements it; tests record the calls.
class OutsideRequestTarget
{
public:
    virtual ~OutsideRequestTarget() = default;
    // Opens the library; `reportedBack` runs when the opening has finished (opened or not), and not
    // at all when the opening is refused.
    virtual void openLibrary(const QString& path, bool display, std::function<void()> reportedBack) = 0;
    // Makes sure a library is open, then runs `block` (dropped when there is nothing to open).
    virtual void openDefaultLibrary(bool display, std::function<void()> block) = 0;
    virtual bool hasCurrentLibrary() const = 0;
    // Into the current library; nothing without one.
    virtual void importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) = 0;
    virtual void importPdfData(const QByteArray& pdf) = 0;
    // The invoice records of an import file, into the current library; nothing without one.
    virtual void importInvoiceRecords(const QVariantList& records) = 0;
    virtual void showSupportForm(const QString& threadId) = 0;
    // A link asks to put a PDF into the library: true when the user agrees.
    virtual bool confirmLinkImport(qsizetype bytes) = 0;
    // Runs `work` later on the main loop.
    virtual void queueOnMain(std::function<void()> work) = 0;
};

// Files and URLs handed to the program (its command line, a second start, the desktop), sorted
// into libraries to open and items to import. Main thread.
class OutsideRequests
{
public:
    explicit OutsideRequests(OutsideRequestTarget& target) : m_target(target) {}

    // Only the first URL of an own scheme is handled; without one, the file URLs go on as files.
    void openURLs(const QList<QUrl>& urls);
    // Libraries are opened (the last one), everything else imported into the library: the records of
    // import files, the files and web addresses of import packages, other files as they are.
    void openFiles(const QStringList& paths);

    // Names that mean "import, then move to the trash"; honoured only for files inside `tempRoot`
    // (the program's and the system's temporary folders), so that no other file is thrown away.
    static bool isMoveAfterImportFile(const QString& path, const QString& tempRoot);
    static bool isLibraryPackage(const QString& path);
    // A file of the invoicing program's records (its name ends in ".tabrino-import").
    static bool isImportFile(const QString& path);

private:
    void importItems(const QStringList& items, ImportSessionOptions session);

    OutsideRequestTarget& m_target;
};
