#pragma once

#include <QString>
#include <QVariantMap>

class UserDefaults;

// The user defaults the program registers at start (in memory only, never written).
namespace AppDefaults {

// A build whose version contains the letter "b" ("2.4b3") is a beta build.
bool isBetaVersion(const QString& version);
// The registered values; "Beta" = true is added for a beta version.
QVariantMap registeredDefaults(const QString& version);
// Registers them in `defaults` and synchronises; then the user's squeeze modes apply.
void registerDefaults(UserDefaults& defaults, const QString& version);
// The squeeze modes stored under "SqueezeModeDefinitions" (a JSON list, as data or text) replace
// the built-in ones; nothing stored keeps them. False when stored ones do not decode (logged).
bool applyStoredSqueezeModes(const UserDefaults& defaults);

} // namespace AppDefaults
