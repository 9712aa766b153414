#pragma once

// Recognition runs pages on several threads at once, each with one engine. The engine's own
// OpenMP threads would then oversubscribe the processors (several times slower), and the OpenMP
// runtime reads its thread limit only once, when the process starts: setting it later has no
// effect. So the program's main() calls this first, before any other thread or object exists.
namespace ThreadLimit {

inline constexpr const char* kVariable = "OMP_THREAD_LIMIT";

// When OMP_THREAD_LIMIT is missing from the environment, sets it to 1 and executes the program
// again with the same arguments (the call then does not return). Returns true when the variable
// was already there, false when the new start failed (the program goes on without the limit, which
// costs speed only).
bool ensureSingleThreadedEngines(char** argv);

} // namespace ThreadLimit
