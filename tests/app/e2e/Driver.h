#pragma once

// What the drivers that start the real program share: a line per check on standard output, and a
// home of their own for the driver and the programs it starts.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTextStream>

#include <cstdio>

namespace e2e {

inline QTextStream out(stdout);
inline int failures = 0;

inline void check(bool condition, const QString& what)
{
    out << (condition ? "ok   " : "FAIL ") << what << Qt::endl;
    if (!condition)
        ++failures;
}

// HOME, the XDG folders and TMPDIR of this process, and so of the programs it starts, inside `home`.
inline void useHome(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
    qputenv("TMPDIR", (home + QStringLiteral("/tmp")).toUtf8());
    QDir().mkpath(home + QStringLiteral("/tmp"));
}

} // namespace e2e
