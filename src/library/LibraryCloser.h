#pragma once

class QYTabrinoLibrary;

// Closes an open library, undoing the opening in a fixed order. Every edit still pending and every
// import still running reaches the main context and its final save while the sync engine is
// still attached, so no change enters the per-device database without its transaction file.
class LibraryCloser
{
public:
    static void close(QYTabrinoLibrary& library);

    // How long closing lets running imports finish after asking them to stop.
    static constexpr int kImportFinishTimeoutMs = 30'000;
};
