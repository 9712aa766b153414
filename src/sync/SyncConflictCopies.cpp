#include "sync/SyncConflictCopies.h"

#include "sync/SyncFileCoordinator.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncPackagePath.h"
#include "sync/SyncTransaction.h"

#include "foundation/AtomicFile.h"
#include "foundation/DistributedFile.h"
#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kMaxCopyBytes = qint64(1) << 30;

// Each pattern captures the original's base name (1) and its extension (2, may be missing).
const QList<QRegularExpression>& conflictPatterns()
{
    static const QList<QRegularExpression> patterns = [] {
        const auto options = QRegularExpression::CaseInsensitiveOption;
        const QString ext = QStringLiteral(R"((\.[^.\s()]+)?$)");
        return QList<QRegularExpression>{
            // Nextcloud, ownCloud, Dropbox: "name (conflicted copy 2024-01-01 120000).ext",
            // "name (Bob's conflicted copy 2024-01-01 (1)).ext", "name (Selective Sync Conflict).ext"
            QRegularExpression(
                QStringLiteral(
                    R"(^(.+?) \((?:[^()]|\(\d+\))*(?:conflicted copy|selective sync conflict)(?:[^()]|\(\d+\))*\))")
                    + ext,
                options),
            // older ownCloud: "name_conflict-20240101-120000.ext"
            QRegularExpression(QStringLiteral(R"(^(.+?)_conflict-\d{8}-\d{6})") + ext, options),
            // Syncthing: "name.sync-conflict-20240101-120000-ABCDEFG.ext"
            QRegularExpression(QStringLiteral(R"(^(.+?)\.sync-conflict-\d{8}-\d{6}(?:-[A-Z0-9]{7})?)") + ext, options),
            // Seafile: "name (SFConflict someone@example.com 2024-01-01-12-00-00).ext"
            QRegularExpression(QStringLiteral(R"(^(.+?) \(SFConflict [^()]*\))") + ext, options),
            // OneDrive client: "name-hostname-safeBackup-0001.ext"
            QRegularExpression(QStringLiteral(R"(^(.+?)-[^-]+-safeBackup-\d{4})") + ext, options),
            // rclone bisync: "name.conflict1.ext"
            QRegularExpression(QStringLiteral(R"(^(.+?)\.conflict\d+)") + ext, options),
        };
    }();
    return patterns;
}

} // namespace

std::optional<QString> conflictCopyOriginalName(const QString& fileName)
{
    // A conflict of a conflict copy carries two marks; the original is the name without any.
    std::optional<QString> original;
    QString name = fileName;
    for (int depth = 0; depth < 8; ++depth) {
        bool matched = false;
        for (const QRegularExpression& pattern : conflictPatterns()) {
            const QRegularExpressionMatch match = pattern.match(name);
            if (match.hasMatch()) {
                name = match.captured(1) + match.captured(2);
                original = name;
                matched = true;
                break;
            }
        }
        if (!matched)
            break;
    }
    return original;
}

namespace {

using CopyList = SyncConflictCopyList;

// The conflict copies directly in `folder`, or (`below`) anywhere below it; linked files and
// folders are left out.
void collectCopies(const QString& folder, bool below, CopyList& copies, FileSystem& files)
{
    const QString root = QDir::cleanPath(folder) + QLatin1Char('/');
    for (const FileEntry& entry : files.list(folder, below ? ListDepth::everything : ListDepth::children)) {
        if (entry.stat.isLink || !entry.stat.isFile())
            continue;
        const QString path = root + entry.name;
        const QFileInfo info(path);
        if (const auto original = conflictCopyOriginalName(info.fileName()))
            copies.append({path, info.absolutePath() + QLatin1Char('/') + *original});
    }
}

bool resolveCopies(const QString& packagePath, CopyList copies, FileSystem& files, QStringList* keptIn = nullptr,
                   QStringList* differingTransactions = nullptr, CopyList* keptBeside = nullptr);

} // namespace

bool resolveConflictsAt(const QString& packagePath, FileSystem& files)
{
    CopyList copies;
    collectCopies(packagePath, true, copies, files);
    return resolveCopies(packagePath, std::move(copies), files);
}

bool resolveConflictsIn(const QString& packagePath, const SyncConflictScope& scope, QStringList* keptIn,
                        FileSystem& files, QStringList* differingTransactions, SyncConflictCopyList* keptBeside)
{
    CopyList copies;
    if (scope.wholePackage) {
        collectCopies(packagePath, true, copies, files);
        return resolveCopies(packagePath, std::move(copies), files, keptIn, differingTransactions, keptBeside);
    }
    const QString root = QDir::cleanPath(packagePath);
    const auto inside = [&root, &files](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        return clean == root || syncPathStaysInside(root, clean, files);
    };
    for (const QString& tree : scope.trees)
        if (inside(tree))
            collectCopies(tree, true, copies, files);
    for (const QString& folder : scope.folders)
        if (inside(folder))
            collectCopies(folder, false, copies, files);
    // A folder named twice, or also below a tree, gives its copies twice.
    std::sort(copies.begin(), copies.end());
    copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
    return resolveCopies(packagePath, std::move(copies), files, keptIn, differingTransactions, keptBeside);
}

namespace {

// A conflict copy of a transaction file that differs from the file in place holds the other
// version of that transaction (two computers wrote the same number, as when one took over the
// other's per-device folder). Its records must not be lost, and the file in place must not change
// (every computer, also one of an older build, has read it). They go into the package as the only
// transaction of a client of their own, named after the copy's content, so that every computer that
// takes the same copy in writes the same file. Gives the place, or nothing when `data` is no
// complete transaction of a client folder.
std::optional<QString> takenInPlace(const QString& packagePath, const QString& original, const QByteArray& data)
{
    const QString relative = QDir(packagePath).relativeFilePath(original);
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() < 3 || parts.first() != u"transactions" || !isSyncIdentifier(parts.at(1))
        || !decodeTransaction(data).ok())
        return std::nullopt;
    const QString suffix = QFileInfo(original).suffix().isEmpty() ? QString() : u'.' + QFileInfo(original).suffix();
    const QString client =
        QStringLiteral("c") + zqBase32Encode(QCryptographicHash::hash(data, QCryptographicHash::Sha256)).left(25);
    return packagePath + QStringLiteral("/transactions/") + client + QLatin1Char('/')
           + zqDistributedFilePath(0).join(QLatin1Char('/')) + suffix;
}

enum class Outcome { resolved, takenIn, retry, kept };

// A copy whose original is in place: the same bytes are removed with nothing lost; other bytes of a
// transaction are taken in; anything else is kept beside the original, and said so, until a person
// looks at it (the whole-package scans say it again).
Outcome resolveBesideOriginal(const QString& packagePath, const QString& source, const QString& target,
                              FileSystem& files)
{
    QByteArray copy;
    QByteArray original;
    if (!files.readFile(source, kMaxCopyBytes, copy).ok() || !files.readFile(target, kMaxCopyBytes, original).ok())
        return Outcome::retry;
    if (copy == original || copy.isEmpty())
        return Outcome::resolved;
    if (const auto place = takenInPlace(packagePath, target, copy)) {
        QByteArray there;
        const bool present = files.readFile(*place, kMaxCopyBytes, there).ok() && there == copy;
        if (!present) {
            FileResult<void> written = files.makeFolders(QFileInfo(*place).absolutePath());
            if (written.ok())
                written = files.writeFileAtomically(*place, copy);
            if (!written.ok()) {
                MuraLogger::warning(QStringLiteral("  🪢 Error writing to ") + *place + QLatin1Char(' ')
                                    + written.error().message);
                return Outcome::retry;
            }
        }
        MuraLogger::warning(QStringLiteral("  🪢 ") + source + QStringLiteral(" differs from ") + target
                            + QStringLiteral(": its records are taken in as ") + *place);
        return Outcome::takenIn;
    }
    MuraLogger::warning(QStringLiteral("  🪢 Keeping ") + source + QStringLiteral(": it differs from ") + target
                        + QStringLiteral(", which stays as it is"));
    return Outcome::kept;
}

bool resolveCopies(const QString& packagePath, CopyList copies, FileSystem& files, QStringList* keptIn,
                   QStringList* differingTransactions, CopyList* keptBeside)
{
    if (copies.isEmpty())
        return false;
    // A fixed order, so that of two copies of one missing file the same one wins on every computer.
    std::sort(copies.begin(), copies.end());

    QStringList names;
    for (const auto& copy : copies)
        names.append(QDir(packagePath).relativeFilePath(copy.first));
    MuraLogger::warning(QStringLiteral("🪢 Conflicting file version detected: ") + names.join(QStringLiteral(", ")));

    for (const auto& [source, target] : copies) {
        bool resolved = false;
        QByteArray data;
        if (files.stat(target).isFile()) {
            const Outcome outcome = resolveBesideOriginal(packagePath, source, target, files);
            if (outcome == Outcome::kept) {
                if (keptBeside)
                    keptBeside->append({source, target});
                continue;
            }
            resolved = outcome == Outcome::resolved || outcome == Outcome::takenIn;
            if (outcome == Outcome::takenIn && differingTransactions && !differingTransactions->contains(target))
                differingTransactions->append(target);
        } else if (files.readFile(source, kMaxCopyBytes, data).ok()) {
            if (data.isEmpty()) {
                resolved = true;
            } else {
                MuraLogger::warning(QStringLiteral("  🪢 Writing ") + target + QStringLiteral(" from ") + source);
                const FileResult<void> written = files.writeFileAtomically(target, data);
                resolved = written.ok();
                if (!resolved)
                    MuraLogger::warning(QStringLiteral("  🪢 Error writing to ") + target + QLatin1Char(' ')
                                        + written.error().message);
            }
        }
        if (resolved && !files.remove(source).ok()) {
            MuraLogger::warning(QStringLiteral("🪢 Could not remove the conflict copy ") + source);
            resolved = false;
        }
        if (!resolved && keptIn && !keptIn->contains(QFileInfo(source).absolutePath()))
            keptIn->append(QFileInfo(source).absolutePath());
    }
    return true;
}

} // namespace
