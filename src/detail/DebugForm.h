#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class DocumentSchema;

// The debug pane's view of a document: its stored values as one JSON object, pretty-printed with
// sorted keys and unescaped slashes. A missing value is null; a missing date is "".
class DebugForm
{
public:
    static QVariantMap dictionary(const DocumentSchema& document);
    // "" without a document.
    static QString text(const DocumentSchema* document);
    // The stored keys the form shows, to be observed.
    static QStringList observedKeys();
};
