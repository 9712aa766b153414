#pragma once

#include "library/StateCreate.h"

#include "foundation/FileError.h"

#include <QString>
#include <QVariantList>

#include <optional>

// Makes a new library package: the folder with its README.txt, the identity file info.json and a
// first transaction holding the shared and the per-device settings records. Creation writes no
// store: every computer that opens the package, this one included, builds its store from that
// transaction. Any write that fails stops the creation and removes what was made of the package.
class NewLibraryCreator
{
public:
    struct Created
    {
        QString workspaceId;
        QString clientId; // the writer of transaction 0; used for nothing else
    };

    // Moves whatever is at `packagePath` to the trash, creates the folder and writes README.txt.
    // A failure (with the reason, logged) when the old item cannot be moved away or the folder
    // cannot be made: creation must not go on inside an existing package.
    static FileResult<void> preparePackageFolder(const QString& packagePath);

    // Writes info.json and transaction 0 into a prepared folder. On failure the package folder is
    // removed and the reason is logged and answered.
    static FileResult<Created> createLibrary(const QString& packagePath, const StateCreate& state);

    // preparePackageFolder, then createLibrary.
    static FileResult<Created> createNewLibrary(const QString& packagePath, const StateCreate& state);

    // The two initial change records, the shared settings first.
    static QVariantList initialChanges(const StateCreate& state, const QString& deviceId);

    // Key checks of the initial records: the key unchanged, an error logged when the entity has no
    // such attribute.
    static QString sname(const QString& key);
    static QString lname(const QString& key);

    // The fixed notice: 13 lines, no final line feed.
    static QString readmeText();
    // Writes README.txt into the package atomically; nothing for an empty path.
    [[nodiscard]] static bool writeLibraryReadme(const QString& packagePath);

    static QString documentationUrl();
};

// The README writer under the name the settings migration uses.
inline void writeLibraryReadme(const QString& packagePath)
{
    (void)NewLibraryCreator::writeLibraryReadme(packagePath); // the notice is optional, as at creation
}
