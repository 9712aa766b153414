#include "app/UpdateSource.h"

#include "foundation/Localization.h"

#include <QFileInfo>
#include <QProcess>

UpdateSource UpdateSource::find(const QString& executable, const PackageQuery& ownerOf)
{
    UpdateSource source;
    const QFileInfo info(executable);
    source.executable = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if (ownerOf)
        source.package = ownerOf(source.executable);
    return source;
}

QString UpdateSource::dpkgOwner(const QString& path)
{
    QProcess query;
    query.start(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), QStringLiteral("--"), path});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    // "package[:arch][, other]: /path" for each owning package; the first names the one we run.
    const QString line = QString::fromUtf8(query.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    const int colon = line.indexOf(QStringLiteral(": "));
    if (colon <= 0 || line.mid(colon + 2).trimmed() != path)
        return {};
    return line.left(colon).section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
}

QString UpdateSource::message(const BundleInfo& bundle) const
{
    const QString version = lc(QStringLiteral("update.version")).arg(bundle.name, bundle.shortVersion, bundle.build);
    const QString origin = package.isEmpty()
                               ? lc(QStringLiteral("update.fromFolder")).arg(QFileInfo(executable).absolutePath())
                               : lc(QStringLiteral("update.fromPackage")).arg(package);
    return version + QStringLiteral("\n\n") + origin;
}
