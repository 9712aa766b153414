#pragma once

#include <QString>
#include <QStringList>

class DocumentSchema;

// A document's fingerprint: a short text made of its first two significant lines, so that
// documents printed on one sender's letterhead share it. The import stores it in `metaData`; the
// contact and category guesses look for other documents with the same one.
class QYClassifier
{
public:
    // The first two significant lines of the document's `content`, joined, as a list of one text;
    // empty when there is none.
    static QStringList tokensForPosition(const DocumentSchema& document);
    // The fingerprint, at most 12 characters, or the empty text.
    static QString tokenStringForPosition(const DocumentSchema& document);

    // The same over a text.
    static QStringList tokensForText(const QString& content);
    static QString tokenStringForText(const QString& content);
};
