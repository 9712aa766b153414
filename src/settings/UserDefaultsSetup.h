#pragma once

class UserDefaults;

// The user defaults as start-up leaves them: values stored by earlier versions upgraded once
// (guarded by "AppUserDefaultsVersion"), the fallbacks registered for this run, the store written
// to disk, the user's own size-reduction modes installed when some are stored, and the log
// filter strings applied. Runs first thing at start-up, on the main thread, before any window is
// made.
namespace UserDefaultsSetup {

inline constexpr int kCurrentVersion = 2;

void setupDefaults(UserDefaults& defaults);
// One log line per key of a fixed list: "  <key> = <value>" ("nil" for a key without value).
void dump(const UserDefaults& defaults);
// The modes stored under "SqueezeModeDefinitions" replace the built-in ones (an empty list too);
// false when they do not decode (logged, the list stays). Nothing stored keeps the list.
bool applyStoredSqueezeModes(const UserDefaults& defaults);

} // namespace UserDefaultsSetup
