/*
 * Gathers the facts about a library into a map of display values. libraryInfo formats what the
 * caller passes in and has packageSize walk the folder on disk, whose byte total fileSizeText
 * turns into text. Trouble reading the disk is not reported as an error; it shows as a missing
 * date or a smaller size.
 */
#include "library/LibraryInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>

QVariantMap LibraryInfo::libraryInfo(const Input& input)
{
    QVariantMap info;
    info.insert(QStringLiteral("count"), input.count);
    if (input.packagePath.isEmpty()) {
        info.insert(QStringLiteral("cdate"), QStringLiteral("n/a"));
        info.insert(QStringLiteral("size"), QStringLiteral("n/a"));
    } else {
        const QFileInfo package(input.packagePath);
        // A missing package still gets a size: the walk cannot start, so it counts 0 bytes and
        // reads Zero KB. Where no creation time is available, cdate is left out of the map.
        if (!package.exists()) {
            info.insert(QStringLiteral("cdate"), QStringLiteral("n/a"));
        } else if (const QDateTime created = package.birthTime(); created.isValid()) {
            // A fixed locale: the text goes into support metadata and logs, read by people elsewhere.
            info.insert(QStringLiteral("cdate"), QLocale(QLocale::English, QLocale::UnitedStates)
                                                     .toString(created.date(), QStringLiteral("MMM d, yyyy")));
        }
        info.insert(QStringLiteral("size"), fileSizeText(packageSize(input.packagePath)));
    }
    info.insert(QStringLiteral("ofolders"), input.observedFolders);
    return info;
}

qint64 LibraryInfo::packageSize(const QString& packagePath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(QFile::encodeName(packagePath).toStdString()), ec);
    if (ec)
        return 0;
    qint64 total = 0;
    // increment reports an error through ec; the walk then ends and the total so far is returned.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        // The link test is needed because is_regular_file follows links and would count the
        // target.
        if (it->is_symlink(ec) || !it->is_regular_file(ec))
            continue;
        const auto size = it->file_size(ec);
        if (!ec)
            total += static_cast<qint64>(size);
    }
    return total;
}

QString LibraryInfo::fileSizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("Zero KB");
    const QLocale locale;
    // Rounds to the nearest kilobyte, but not down to zero: 1 byte and 1,499 bytes give 1 KB,
    // 1,500 bytes give 2 KB.
    if (bytes < 1'000'000)
        return locale.toString(std::max<qint64>(1, (bytes + 500) / 1000)) + QStringLiteral(" KB");
    if (bytes < 1'000'000'000) {
        QString text = locale.toString(static_cast<double>(bytes) / 1e6, 'f', 1);
        if (text.endsWith(locale.decimalPoint() + QLatin1Char('0')))
            text.chop(1 + locale.decimalPoint().size());
        return text + QStringLiteral(" MB");
    }
    QString text = locale.toString(static_cast<double>(bytes) / 1e9, 'f', 2);
    // Zeros go first, then a bare decimal point: 2.50 becomes 2.5, while 3.00 becomes 3 in two
    // steps. The loop stops at the point, so the zero in the 10 of 10.00 survives.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(locale.decimalPoint()))
        text.chop(locale.decimalPoint().size());
    return text + QStringLiteral(" GB");
}
