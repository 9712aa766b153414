#include "pdf/SmartPDFPageMeta.h"

#include <QUuid>

SmartPDFPageMeta::SmartPDFPageMeta() : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

void SmartPDFPageMeta::prepareForInsertion()
{
    if (fresh && originalPage) {
        originalPageHasText = pageHasText(*originalPage);
        originalPageRotation = originalPage->rotation();
    }
    fresh = false;
}

bool pageHasText(const SmartPDFPage& page)
{
    const std::optional<QString> text = page.string();
    return text && !text->trimmed().isEmpty();
}
