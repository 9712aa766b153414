#pragma once

class UserDefaults;

// The user defaults as start-up leaves them: values stored by earlier versions upgraded once
// (guarded by "AppUserDefaultsVersion"), the fallbacks registered for this run, the store written
// to disk and the log filter strings applied. Runs first thing at start-up, on the main thread,
// before any window is made; the shell's registration follows (AppDefaults), which also installs
// the user's own size-reduction modes.
namespace UserDefaultsSetup {

inline constexpr int kCurrentVersion = 2;

void setupDefaults(UserDefaults& defaults);
// One log line per key of a fixed list: "  <key> = <value>" ("nil" for a key without value).
void dump(const UserDefaults& defaults);

} // namespace UserDefaultsSetup
