#pragma once

#include "foundation/Trash.h"

#include <QString>

namespace testsupport {

// Every test program runs with its own temporary folder standing in for the user's home: HOME,
// the XDG data, config, cache and runtime folders and TMPDIR point into it, and the trash is a
// folder inside it. The program removes it when it ends.
class TestFolders
{
public:
    // Makes the folder and points the environment there; call before QCoreApplication exists.
    static bool setUp();
    static void tearDown();

    // The stand-in for the user's home.
    static QString root();
    // Where moveToTrash puts things: <root>/Trash/<name>, <name>.1, ...
    static QString trashFolder();
};

// Moves into TestFolders::trashFolder().
class FolderTrash : public Trash
{
public:
    bool moveToTrash(const QString& path) override;
};

} // namespace testsupport
