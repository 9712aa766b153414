#pragma once

struct CommandLine;

// A start while another instance of this user runs: the command line goes to that instance over
// the session bus (files and URLs to Open, the script commands to Import and Export, else
// Activate), and this process ends. Returns the exit status: 0 when the instance took it.
namespace SecondStart {
int forward(const CommandLine& commandLine);
}
