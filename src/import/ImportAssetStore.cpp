#include "import/ImportAssetStore.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/FileSystem.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/RunBlocking.h"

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
                                                 const Request& request, std::chrono::milliseconds timeout)
{
    if (!library)
        return {};
    auto shared = std::make_shared<Shared>();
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
    const bool inTime = zqRunBlocking(
        timeout, ZQAsyncBlock([library, request, wantsOriginal, take](std::function<void()> done) {
            zqRunOnMainAsync([library, request, wantsOriginal, take, done] {
                library->assetStoreLocallyAsync(
                    request.pdf, request.fileName, QStringLiteral("application/pdf"), request.currentAsset,
                    [library, request, wantsOriginal, take, done](std::optional<QString> asset) {
                        const bool stored = asset.has_value();
                        if (!take(std::move(asset), request.currentAsset, false) || !stored || !wantsOriginal) {
                            done();
                            return;
                        }
                        library->assetStoreLocallyAsync(
                            request.original, request.fileName, request.originalMime, request.currentOriginal,
                            [request, take, done](std::optional<QString> original) {
                                (void)take(std::move(original), request.currentOriginal, true);
                                done();
                            });
                    });
            });
        }));
    std::lock_guard lock(shared->mutex);
    if (!inTime) {
        // What came in time goes with the import's clean-up; what comes later removes itself.
        shared->abandoned = true;
        Stored partial;
        partial.newReferences = shared->stored.newReferences;
        MuraLogger::warning(QStringLiteral("#import storing the files took longer than %1 seconds")
                                .arg(std::chrono::duration<double>(timeout).count()));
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
