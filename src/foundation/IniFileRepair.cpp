/*
 * Mends a settings file by dropping the lines QSettings cannot read, with QSettings itself as the
 * judge. repair() tests the whole file first, sorts it line by line only when that fails, and
 * keeps a copy of the damaged file before rewriting it. It returns the path of that copy only
 * after a finished mend; a sound or unreadable file and a failed step all give nothing.
 */
#include "foundation/IniFileRepair.h"

#include "foundation/MuraLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

bool isSectionHeader(const QByteArray& line)
{
    return line.size() >= 2 && line.startsWith('[') && line.endsWith(']') && line.count('[') == 1
           && line.count(']') == 1;
}

// An unclosed quote makes the reader take the following lines into the value.
bool quotesBalance(const QByteArray& value)
{
    int quotes = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash hides the character after it: in "a\"b" only the outer two quotes count.
        if (value[i] == '\\')
            ++i;
        else if (value[i] == '"')
            ++quotes;
    }
    return quotes % 2 == 0;
}

// Whether the reader takes the line, under its section, as exactly one setting.
bool readsAsOneKey(const QByteArray& section, const QByteArray& line, const QTemporaryDir& scratch)
{
    const QString path = scratch.filePath(QStringLiteral("line.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(section + '\n' + line + '\n');
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError && settings.allKeys().size() == 1;
}

// The quick test made at every start: each line is of a kind the reader takes, and it reads as
// many settings as the file has setting lines. Only a file that fails it is read line by line.
bool looksSound(const QString& path, const QByteArray& text)
{
    int settingLines = 0;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || isSectionHeader(line))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || !quotesBalance(line.mid(equals + 1)))
            return false;
        ++settingLines;
    }
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError && settings.allKeys().size() == settingLines;
}

QString unusedPath(const QString& wanted)
{
    // QFile::copy does not overwrite, so earlier copies are stepped over: .damaged, .damaged-2,
    // .damaged-3.
    QString candidate = wanted;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = wanted + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace

QByteArray IniFileRepair::readableLines(const QByteArray& text, int& dropped)
{
    dropped = 0;
    QTemporaryDir scratch;
    // QSettings puts settings above the first header in this group.
    QByteArray section = "[General]";
    QByteArray kept;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        bool keep = false;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
            keep = true;
        } else if (isSectionHeader(line)) {
            keep = true;
            // A dropped header leaves this as it was, which matches the kept text: the settings
            // after it then stand under the previous header there too.
            section = line;
        } else if (const qsizetype equals = line.indexOf('='); equals > 0) {
            keep = quotesBalance(line.mid(equals + 1)) && scratch.isValid() && readsAsOneKey(section, line, scratch);
        }
        if (keep)
            kept += raw + '\n';
        else
            ++dropped;
    }
    // split() gives an empty last part for a text that ends in a line break, so a=1 with one break
    // is collected with two; the surplus goes here.
    while (kept.endsWith("\n\n"))
        kept.chop(1);
    return kept;
}

std::optional<QString> IniFileRepair::repair(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    file.close();
    if (looksSound(path, text))
        return std::nullopt;
    int dropped = 0;
    const QByteArray kept = readableLines(text, dropped);
    // A file can fail the quick test without a bad line: a key set twice counts as two setting
    // lines but one key, while each line alone reads well. Such a file stays untouched.
    if (dropped == 0)
        return std::nullopt;
    const QString copy = unusedPath(path + QStringLiteral(".damaged"));
    if (!QFile::copy(path, copy)) {
        MuraLogger::error(QStringLiteral("The damaged settings file could not be kept at ") + copy);
        return std::nullopt;
    }
    // QSaveFile replaces the target only in commit(), so a failed open or write leaves the
    // settings file as it was.
    QSaveFile mended(path);
    if (!mended.open(QIODevice::WriteOnly) || mended.write(kept) != kept.size() || !mended.commit()) {
        MuraLogger::error(QStringLiteral("The damaged settings file could not be mended: ") + mended.errorString());
        return std::nullopt;
    }
    MuraLogger::warning(
        QStringLiteral("The settings file was damaged; %1 lines could not be read. Kept at ").arg(dropped) + copy);
    return copy;
}
