#include "import/ImportAssetStore.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/FileSystem.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/ProgressSource.h"
#include "foundation/ProgressWait.h"

#include <mutex>

namespace {

// Shared by the waiting import and the work on the main thread, which may end after the wait.
struct Shared
{
    std::mutex mutex;
    bool abandoned = false;
    ImportAssetStore::Stored stored;
};

} // namespace

ImportAssetStore::Stored ImportAssetStore::store(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                 const Request& request, std::chrono::milliseconds stallLimit,
                                                 std::shared_ptr<Clock> clock)
{
    if (!library)
        return {};
    if (isMainThread()) {
        // The work waited for needs the main loop, which the wait would block.
        MuraLogger::warning(QStringLiteral("#import storing the files refused on the main thread"));
        return {};
    }
    auto shared = std::make_shared<Shared>();
    const std::shared_ptr<ProgressWait> wait = ProgressWait::create(stallLimit, std::move(clock));
    // Every store of the library that moves, this one's or those queued before it, keeps the wait.
    library->assetStoreProgress().watch(wait);
    const bool wantsOriginal = !request.original.isEmpty();
    // Takes one answer of the library; true when the import still waits for it.
    auto take = [shared, library](std::optional<QString> reference, const QString& current, bool original) {
        std::lock_guard lock(shared->mutex);
        const bool isNew = reference && *reference != current;
        if (shared->abandoned) {
            if (isNew)
                removeFiles(*library, {*reference}, QStringLiteral("late stored file"));
            return false;
        }
        if (isNew)
            shared->stored.newReferences.append(*reference);
        (original ? shared->stored.original : shared->stored.asset) = std::move(reference);
        return true;
    };
    zqRunOnMainAsync([library, request, wantsOriginal, take, wait] {
        library->assetStoreLocallyAsync(
            request.pdf, request.fileName, QStringLiteral("application/pdf"), request.currentAsset,
            [library, request, wantsOriginal, take, wait](std::optional<QString> asset) {
                const bool stored = asset.has_value();
                if (!take(std::move(asset), request.currentAsset, false) || !stored || !wantsOriginal) {
                    wait->finish();
                    return;
                }
                wait->progressed();
                library->assetStoreLocallyAsync(request.original, request.fileName, request.originalMime,
                                                request.currentOriginal,
                                                [request, take, wait](std::optional<QString> original) {
                                                    (void)take(std::move(original), request.currentOriginal, true);
                                                    wait->finish();
                                                });
            });
    });
    const bool inTime = wait->wait();
    std::lock_guard lock(shared->mutex);
    if (!inTime) {
        // What came in time goes with the import's clean-up; what comes later removes itself.
        shared->abandoned = true;
        Stored partial;
        partial.newReferences = shared->stored.newReferences;
        MuraLogger::warning(QStringLiteral("#import storing the files made no progress for %1 seconds")
                                .arg(std::chrono::duration<double>(wait->stallLimit()).count()));
        return partial;
    }
    shared->stored.inTime = true;
    return shared->stored;
}

void ImportAssetStore::removeFiles(QYTabrinoLibrary& library, const QStringList& references, const QString& what)
{
    for (const QString& reference : references) {
        const auto path = library.fileUrlForAssetUrl(reference);
        if (!path)
            continue;
        if (const FileResult<void> status = FileSystem::local()->remove(*path); !status.ok())
            MuraLogger::warning(QStringLiteral("#import ") + what + QStringLiteral(" could not be removed: ")
                                + status.error().message);
    }
}
