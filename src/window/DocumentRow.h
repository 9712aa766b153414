#pragma once

#include "store/Predicate.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

class DocumentSchema;

// What the document list shows and searches of one document: its stored values and the titles of
// its contact, category and tags, read once when the list is fetched.
struct DocumentRow
{
    QString uid;
    QHash<QString, QVariant> values; // attribute name -> value; the computed titles under their keys

    QVariant value(const QString& key) const { return values.value(key); }
    QString text(const char* key) const { return values.value(QString::fromLatin1(key)).toString(); }

    // The row of a document, with the titles looked up by uid.
    static DocumentRow fromDocument(const DocumentSchema& document, const QHash<QString, QString>& contactTitles,
                                    const QHash<QString, QString>& categoryTitles,
                                    const QHash<QString, QString>& tagTitles);
};

// Evaluates a predicate of the search syntax over a row, computed titles included, with the same
// nil and folding rules as the store.
bool rowMatches(const Predicate& predicate, const DocumentRow& row);
