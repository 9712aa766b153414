#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QYTabrinoLibrary;

// Stores the files of one import in the library: the library takes them on the main thread (and
// writes them off it), while the import's thread waits. The wait gives up only when the library's
// asset store has stood still for the limit (no store taken on the main thread, no file written),
// so that a busy machine, where the imports queue behind each other, fails no file. What arrives
// after the wait has ended is not handed out: its new files are removed again, so that a record
// never gets a reference the import no longer knows of.
class ImportAssetStore
{
public:
    static constexpr std::chrono::seconds kTimeout{10};

    struct Request
    {
        QString fileName;     // the source file's name, for the stored file's name
        QByteArray pdf;       // the document's PDF
        QString currentAsset; // the document's reference to it so far
        QByteArray original;  // the source file, when it is stored beside the PDF
        QString originalMime;
        QString currentOriginal; // the document's reference to its source so far
    };

    struct Stored
    {
        bool inTime = false;
        std::optional<QString> asset;    // nothing when storing failed
        std::optional<QString> original; // nothing when not asked for or failed
        // References of files new to the package, for removal when the import does not end saved.
        QStringList newReferences;
    };

    // Off the main thread only (refused on it, as nothing in time). `stallLimit`: how long the
    // asset store may stand still; `clock` null: the system's.
    static Stored store(const std::shared_ptr<QYTabrinoLibrary>& library, const Request& request,
                        std::chrono::milliseconds stallLimit = kTimeout, std::shared_ptr<Clock> clock = {});

    // Removes the files of references new to the package; `what` names them in the log.
    static void removeFiles(QYTabrinoLibrary& library, const QStringList& references, const QString& what);
};
