#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace testsupport {

namespace {

std::string& rootPath()
{
    static std::string path;
    return path;
}

bool makeFolder(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

} // namespace

bool TestFolders::setUp()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/papyrant-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    rootPath() = pattern;
    const std::pair<const char*, std::string> folders[] = {
        {"HOME", pattern},
        {"XDG_DATA_HOME", pattern + "/.local/share"},
        {"XDG_CONFIG_HOME", pattern + "/.config"},
        {"XDG_CACHE_HOME", pattern + "/.cache"},
        {"XDG_RUNTIME_DIR", pattern + "/runtime"},
        {"TMPDIR", pattern + "/tmp"},
    };
    for (const auto& [variable, path] : folders) {
        // The runtime folder must be private to the user, or Qt refuses it.
        if (path != pattern && !makeFolder(path.substr(0, path.rfind('/')), 0700))
            return false;
        if (!makeFolder(path, 0700) || ::setenv(variable, path.c_str(), 1) != 0)
            return false;
    }
    return true;
}

void TestFolders::tearDown()
{
    if (!rootPath().empty())
        QDir(QString::fromStdString(rootPath())).removeRecursively();
}

QString TestFolders::root()
{
    return QString::fromStdString(rootPath());
}

QString TestFolders::trashFolder()
{
    return root() + QStringLiteral("/Trash");
}

bool FolderTrash::moveToTrash(const QString& path)
{
    const QFileInfo item(path);
    if (!item.exists() && !item.isSymLink())
        return false;
    QDir().mkpath(TestFolders::trashFolder());
    const QString name = TestFolders::trashFolder() + QLatin1Char('/') + item.fileName();
    QString target = name;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = name + QLatin1Char('.') + QString::number(n);
    return QFile::rename(path, target);
}

} // namespace testsupport
