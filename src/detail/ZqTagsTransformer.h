#pragma once

#include "foundation/ValueTransformer.h"
#include "model/ArrayController.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class ManagedObjectContext;
class TagSchema;

// Between a document's tag records and the titles its tags field shows: forward the titles sorted
// for the user's locale, reverse the records of typed titles, creating (unsaved) the tags that do
// not exist yet. A typed title takes an existing tag that differs only in case or accents, as
// the other pickers do, so "travel" never makes a second "Travel".
class ZqTagsTransformer : public ValueTransformer
{
public:
    // The main context of the library open at the time of each call; nullptr between libraries.
    using ContextSource = std::function<ManagedObjectContext*()>;
    explicit ZqTagsTransformer(ContextSource context);

    bool allowsReverseTransformation() const override { return true; }
    // A QList<TagSchema*> to a QStringList; none for anything else.
    QVariant transformedValue(const QVariant& value) const override;
    // A QStringList to a QList<TagSchema*>; an empty list without a library or for anything else.
    QVariant reverseTransformedValue(const QVariant& value) const override;

    static QStringList titles(const QList<TagSchema*>& tags);
    QList<TagSchema*> records(const QStringList& titles) const;
    // Titles of the live (not deleted, not archived) tags that begin with `substring`, ignoring
    // case and accents, sorted by title.
    QStringList completions(const QString& substring) const;

private:
    // The live tags of the context, made on first use.
    ArrayController* pickList() const;

    ContextSource m_context;
    mutable std::unique_ptr<ArrayController> m_pickList;
};
