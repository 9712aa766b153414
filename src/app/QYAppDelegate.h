#pragma once

#include "app/CocoaAppDelegate.h"

// Made first: the process-wide context and the client id exist before crash reporting starts.
struct ProcessContextSetup
{
    ProcessContextSetup();
};

// The program's application delegate: the process-wide context, the client id "cid", the
// updater and the rest of the launch.
class QYAppDelegate : private ProcessContextSetup, public CocoaAppDelegate
{
public:
    QYAppDelegate() = default;

    void applicationDidFinishLaunching(const CommandLine& commandLine) override;
    // The standard user default "did": the device id, made once.
    static QString deviceId();
};
