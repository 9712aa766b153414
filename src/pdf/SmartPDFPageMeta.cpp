/*
 * Captures an original page's text state and rotation once, before the record enters a model.
 */
#include "pdf/SmartPDFPageMeta.h"

#include <QUuid>

SmartPDFPageMeta::SmartPDFPageMeta() : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

void SmartPDFPageMeta::prepareForInsertion()
{
    // Later calls keep the first values, even if the page was rotated since.
    if (fresh && originalPage) {
        setOriginalPageHasText(pageHasText(*originalPage));
        originalPageRotation = originalPage->rotation();
    }
    fresh = false;
}

bool SmartPDFPageMeta::originalPageHasText() const
{
    if (m_originalPageHasText)
        return *m_originalPageHasText;
    // While nothing is recorded, each call reads the page again.
    return originalPage && pageHasText(*originalPage);
}

bool pageHasText(const SmartPDFPage& page)
{
    const std::optional<QString> text = page.string();
    return text && !text->trimmed().isEmpty();
}
