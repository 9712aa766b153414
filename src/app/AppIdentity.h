#pragma once

#include <QString>
#include <QStringList>

// The names under which the desktop knows the program: its application id (desktop file, D-Bus
// name, Wayland app id), the D-Bus object and interfaces, and the URL schemes it serves.
namespace AppIdentity {

inline const QString kApplicationId = QStringLiteral("de.quenby.Papyrant");
inline const QString kObjectPath = QStringLiteral("/de/quenby/Papyrant");
inline const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
inline const QString kScriptingInterface = QStringLiteral("de.quenby.Papyrant.Scripting");
// The share program: the application's id and one component more.
inline const QString kShareApplicationId = QStringLiteral("de.quenby.Papyrant.ShareExtension");
inline const QString kProductName = QStringLiteral("Papyrant");
// The team prefix of the two shared group identifiers.
inline const QString kTeamId = QStringLiteral("QY4PAPYRNT");

// Compared exactly, case included.
inline const QStringList kUrlSchemes{QStringLiteral("tabrino"), QStringLiteral("papyrant"), QStringLiteral("tabrino2"),
                                     QStringLiteral("tabrino-sync")};

// Folder packages by their name ending: the library and the import package of the share tool.
inline const QString kLibraryExtension = QStringLiteral("papyrant");
inline const QString kImportPackageExtension = QStringLiteral("tabrino-package");
inline const QString kImportPackageType = QStringLiteral("de.quenby.tabrino.import-package");
// The import file: a property list of invoice records exported by the invoicing program GrandTotal.
inline const QString kImportFileExtension = QStringLiteral("tabrino-import");
inline const QString kOlderLibraryType = QStringLiteral("com.borvane.tabrino.library");

} // namespace AppIdentity
