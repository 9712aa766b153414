#pragma once

#include <QString>
#include <QUrl>

// What opening an imported document's address or source file may do. Addresses and file paths
// come from imports, records of other programs and other computers, so only web pages are opened
// as addresses, and only regular, non-executable files of a document type (PDF, image, e-mail,
// XML) are handed to their application; any other existing file is shown in its folder instead.
class SourceOpening
{
public:
    enum class Action { open, revealFolder, refuse };
    struct Decision
    {
        Action action = Action::refuse;
        QUrl target; // what to open: the page, the file, or the file's folder
    };

    static Decision forAddress(const QString& address);
    static Decision forFile(const QString& path);

    // Carries a decision out through the desktop; false when it refused or the desktop failed.
    static bool perform(const Decision& decision);
};
