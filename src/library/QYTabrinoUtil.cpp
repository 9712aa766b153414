#include "library/QYTabrinoUtil.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/SoftAssert.h"

#include <QString>

namespace {

void reportStillAttached()
{
    warnAssertionFailed(QStringLiteral("An important assertion did fail. Please send this error."),
                        "!!(!self.library)");
}

} // namespace

void QYTabrinoUtil::setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    if (m_library.lock())
        removeObservers();
    m_library = library;
    if (library)
        addObservers();
}

void QYTabrinoUtil::detachOnDestruction()
{
    if (!m_library.lock())
        return;
    reportStillAttached();
    setLibrary(nullptr);
}

QYTabrinoUtil::~QYTabrinoUtil()
{
    if (m_library.lock())
        reportStillAttached();
}
