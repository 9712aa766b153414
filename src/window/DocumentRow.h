#pragma once

#include "store/EntityDescription.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>

// What the document list shows and searches of one document: the values its columns and status
// icons read, the titles of its contact, category and tags, and the texts the search reads, folded
// once (case and diacritics, textfolding::foldedUtf8) when the list is fetched. The long texts (content, notes) are
// kept only folded, for the search.
struct DocumentRow
{
    // The texts the search looks words up in, in their folded form.
    enum SearchText {
        ContentText,
        NotesText,
        TitleText,
        NameText,
        CurrencyText,
        CategoryText,
        ContactText,
        TagsText,
        UidText,
        SearchTextCount
    };

    QString uid;
    QVector<QVariant> values;                       // by the index of shownKeys()
    std::array<QByteArray, SearchTextCount> folded; // UTF-8 of the folded text; see hasText
    quint16 hasText = 0;                            // bit per SearchText: the value was not absent
    quint16 nullFold = 0; // bit per SearchText: its folded text is empty and null, not just empty

    QVariant value(const QString& key) const;
    QString text(const char* key) const { return value(QString::fromLatin1(key)).toString(); }

    // The keys value() answers (the stored values the list reads and the computed titles).
    static const QStringList& shownKeys();
    // The search text of a key, or -1.
    static int searchTextOf(const QString& key);

    // The row as the store's predicates see it: the keys of shownKeys() (at their indexes in
    // `values`), then the texts only the search reads. A search binds to it and is evaluated by
    // the store's evaluator over the rows.
    static const EntityDescription& entity();

    // The stored attributes a row is made of, as a list fetches them.
    static const QStringList& fetchedKeys();
    // The row of a document from its values of fetchedKeys() (in that order, as the document's
    // value() reads them), with the titles looked up by uid.
    static DocumentRow fromValues(const QVector<QVariant>& fetched, const QHash<QString, QString>& contactTitles,
                                  const QHash<QString, QString>& categoryTitles,
                                  const QHash<QString, QString>& tagTitles);
};
