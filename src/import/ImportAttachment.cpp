/*
 * Links import and observed folders to the library and registers for each a closing step that
 * undoes the link. Either pointer may be null and is then skipped.
 */
#include "import/ImportAttachment.h"

#include "import/QYImport.h"
#include "import/folders/QYSources.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/MuraLogger.h"

void attachImport(QYTabrinoLibrary& library, const std::shared_ptr<QYImport>& import,
                  const std::shared_ptr<QYSources>& sources)
{
    const QString prefix = library.logPrefix();
    if (import) {
        import->setSources(sources);
        import->setLibrary(library.shared_from_this());
        // The queue is finished before the library pointer is cleared, as a running job may still
        // use it. The captured shared pointer keeps the import alive until this step is dropped.
        library.addPart(QStringLiteral("import"), [import, prefix] {
            QYTabrinoLibrary::letQueueFinish(*import->importQueue(), QStringLiteral("imports"));
            import->setLibrary(nullptr);
            MuraLogger::debug(prefix + QStringLiteral(" detached import"));
        });
    }
    if (sources) {
        sources->setImport(import);
        sources->setLibrary(library.shared_from_this());
        library.addPart(QStringLiteral("sources"), [sources, prefix] {
            sources->setLibrary(nullptr);
            MuraLogger::debug(prefix + QStringLiteral(" detached sources"));
        });
    }
}
