#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(UserDefaults, StoredValuesOutliveTheObject)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("did"), QStringLiteral("abc"));
        defaults.setValue(QStringLiteral("Debug"), true);
        defaults.setValue(QStringLiteral("count"), 42);
        defaults.setValue(QStringLiteral("rate"), 7.5);
        defaults.setValue(QStringLiteral("list"), QVariantList{1, QStringLiteral("x")});
        EXPECT_TRUE(defaults.synchronize());
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey(QStringLiteral("did")), QStringLiteral("abc"));
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("Debug")));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("count")), 42);
    EXPECT_DOUBLE_EQ(reread.doubleForKey(QStringLiteral("rate")), 7.5);
    EXPECT_EQ(reread.value(QStringLiteral("list")).toList(), (QVariantList{1, QStringLiteral("x")}));
    EXPECT_EQ(reread.stringForKey(QStringLiteral("list")), QString());
    EXPECT_FALSE(reread.takeDamagedFileCopy()) << "a file it wrote itself is sound";
}

// A settings file with one damaged line before sound settings: the settings that can be read
// are kept and stay in the file at the next save; the damaged file is kept beside it and named
// once, for the message to the user.
TEST(UserDefaults, ADamagedFileIsKeptAndWhatCanBeReadStays)
{
    const QByteArray damagedLines[] = {
        "\"stray quote",    // the reader would drop the whole file
        "[General",         // a section header without its end
        "no equals sign",   // dropped silently at the next save
        "title=\"unclosed", // the reader would take every following line into this value
    };
    for (const QByteArray& damaged : damagedLines) {
        SCOPED_TRACE(damaged.toStdString());
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/defaults.ini");
        const QByteArray original = damaged + "\n[General]\nkeep=1\nname=hello\n";
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("keep")), 1);
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("name")), QStringLiteral("hello"));
        const std::optional<QString> copy = defaults.takeDamagedFileCopy();
        ASSERT_TRUE(copy);
        EXPECT_FALSE(defaults.takeDamagedFileCopy()) << "told once";
        QFile kept(*copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), original);
        defaults.setValue(QStringLiteral("added"), 2);
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reread(path);
        EXPECT_EQ(reread.integerForKey(QStringLiteral("keep")), 1);
        EXPECT_EQ(reread.stringForKey(QStringLiteral("name")), QStringLiteral("hello"));
        EXPECT_EQ(reread.integerForKey(QStringLiteral("added")), 2);
        EXPECT_FALSE(reread.takeDamagedFileCopy()) << "the mended file is sound";
    }
}

TEST(UserDefaults, RegisteredDefaultsAnswerButAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.ini");
    UserDefaults defaults(path);
    defaults.registerDefaults({{QStringLiteral("showNet"), true}, {QStringLiteral("limit"), 10}});
    defaults.registerDefaults({{QStringLiteral("limit"), 20}});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showNet")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("limit")), 20);

    defaults.setValue(QStringLiteral("limit"), 5);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("limit")), 5);
    defaults.removeObject(QStringLiteral("limit"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("limit")), 20); // the default shows again
    defaults.setValue(QStringLiteral("other"), QStringLiteral("x"));
    ASSERT_TRUE(defaults.synchronize());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("other"));
    EXPECT_FALSE(written.contains("showNet"));
    EXPECT_FALSE(written.contains("limit"));
}

TEST(UserDefaults, AbsentKeys)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.ini"));
    EXPECT_FALSE(defaults.value(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("missing")), QString());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("missing")), 0);
    defaults.setValue(QStringLiteral("flag"), QStringLiteral("NO"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("flag")));
}

TEST(UserDefaults, StandardLivesInTheTestConfigFolder)
{
    const QString file = UserDefaults::standard().fileName();
    EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)))
        << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/UserDefaults.ini")));
}
