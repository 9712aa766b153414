#include "app/ScriptsFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The program finds its scripts beside an installation's bin folder, else in the build tree, and
// an installation wins where both could be meant.
TEST(ScriptsFolderTest, InstalledBeforeBuildTreeElseNone)
{
    struct Case
    {
        const char* name;
        QStringList folders; // made under the root
        QString expected;    // relative to the root, empty for none
    };
    const QList<Case> cases{
        {"installed", {QStringLiteral("share/papyrant/scripts")}, QStringLiteral("share/papyrant/scripts")},
        {"build tree", {QStringLiteral("resources/scripts")}, QStringLiteral("resources/scripts")},
        {"both",
         {QStringLiteral("resources/scripts"), QStringLiteral("share/papyrant/scripts")},
         QStringLiteral("share/papyrant/scripts")},
        {"neither", {QStringLiteral("share/papyrant")}, QString()},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const QString& folder : c.folders)
            QDir(root.path()).mkpath(folder);
        const QString found = ScriptsFolder::locate(root.filePath(QStringLiteral("bin")));
        EXPECT_EQ(found, c.expected.isEmpty() ? QString() : root.filePath(c.expected)) << c.name;
    }
}
