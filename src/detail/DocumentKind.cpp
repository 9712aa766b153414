#include "detail/DocumentKind.h"

#include "model/DocumentSchema.h"

int DocumentKind::segmentValue(const DocumentSchema* document)
{
    if (!document)
        return 0;
    if (document->zqIsDocument())
        return 2;
    return document->zqIsCredit() ? 1 : 0;
}

void DocumentKind::setSegmentValue(DocumentSchema* document, int value)
{
    if (!document)
        return;
    if (value >= 2)
        document->setZqIsDocument(true);
    else
        document->setZqIsCredit(value == 1);
}

QString DocumentKind::segmentTitleKey(const DocumentSchema* document)
{
    switch (segmentValue(document)) {
    case 2: return QStringLiteral("inout.document");
    case 1: return QStringLiteral("inout.credit");
    default: return QStringLiteral("inout.debit");
    }
}
