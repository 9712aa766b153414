#pragma once

#include "foundation/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class DocumentSchema;
class QMenu;
class QWidget;
class QYTabrinoLibrary;

// The document list's share command: copies of the documents' PDFs under their export file names
// in the library's temporary folder, offered to what the desktop can do with files (an e-mail with
// them attached, another program that opens PDFs, the clipboard), below the list's own four commands.
class DocumentSharing
{
public:
    // The list's own commands; they act on the list's choice themselves, not on the files.
    struct OwnCommands
    {
        std::function<void()> exportDocuments;
        std::function<void()> report;
        std::function<void()> printDocuments;
        std::function<void()> printFormatted;
    };

    // One copy per document that has a file, in the documents' order; a copy already in the
    // temporary folder is used as it is.
    static QList<QUrl> shareFiles(const QList<DocumentSchema*>& documents, const QYTabrinoLibrary& library);

    // The menu over the files: the own commands first, then the desktop's. `parent` owns it.
    static QMenu* makeMenu(const QList<QUrl>& files, const OwnCommands& commands, QWidget* parent);

    // A new message of the desktop's mail program with the files attached (xdg-email).
    static bool sendByEmail(const QList<QUrl>& files);
    // The desktop's programs for PDF files, without this application's own.
    static QList<DesktopEntry> programsForFiles();
    static bool openWith(const DesktopEntry& program, const QList<QUrl>& files);
    // The files on the clipboard as a file list, for pasting into a file manager or a mail.
    static void copyToClipboard(const QList<QUrl>& files);
    // The arguments of the mail program's call.
    static QStringList emailArguments(const QList<QUrl>& files);
};
