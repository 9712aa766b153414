#pragma once

#include <QString>

#include <optional>

class ApplicationBus;
struct CommandLine;

// A start while another instance of this user runs: the command line goes to that instance over
// the session bus (files and URLs to Open, the script commands to Import and Export, else
// Activate), and this process ends.
//
// An instance on its way out gives up its name before its object and answers calls it can no
// longer serve with ApplicationBus::kEndingError; a start that meets it (or finds the name without
// the object, or loses the owner before the answer) waits for that owner to go and starts again:
// as the first instance, or handing over to the one that came meanwhile.
namespace SecondStart {

// What became of one hand-over.
struct Handover
{
    int exitStatus = 0;
    // The owner was on its way out: nothing was done, the start goes again once it has gone.
    bool startAgain = false;
    // The unique bus name of the owner that was asked (empty when the name had none).
    QString owner;
    // Said while the start waits (the owner runs a command and takes no windows), else empty.
    QString waitReason;
};

Handover forward(const CommandLine& commandLine);

// Waits until `owner` no longer holds the application's name; false after `timeoutMs`.
bool waitUntilGone(const QString& owner, int timeoutMs);

// Registers `bus` as the instance, or hands the command line to the instance that runs, as often
// as instances on their way out send it back. Returns nothing when this process is the instance,
// else its exit status.
std::optional<int> registerOrHandOver(ApplicationBus& bus, const CommandLine& commandLine);

} // namespace SecondStart
