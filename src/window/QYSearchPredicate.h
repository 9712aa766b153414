#pragma once

#include "store/Predicate.h"

#include <QString>
#include <QStringList>

// The search field's syntax: free words, quoted phrases, amounts with comparison operators, a sign
// for words that must not occur (or for credit and debit amounts), and domains that narrow a word
// to one attribute. Every value the user typed is bound into the predicate tree as a value, never
// spliced into predicate text, and the tree is at most three levels deep whatever the text.
class QYSearchPredicate
{
public:
    virtual ~QYSearchPredicate() = default;

    // Nothing for an empty text and for a text no token of which restricts anything.
    PredicatePtr predicateFromSearchString(const QString& text) const;

    // The most tokens one search reads; later ones are ignored, which keeps the number of bound
    // values (and the work of each evaluation) bounded for pasted text.
    static constexpr int MaxTokens = 64;

protected:
    // The attributes a value is looked up in (the hook may shorten the value); empty for none.
    virtual QStringList attributeNamesForDomain(const QString& domain, QString& value) const;
    // What "/option" means; nothing for none.
    virtual PredicatePtr predicateForOption(const QString& option) const;
};

// The search over document records.
class QYDataSearchPredicate : public QYSearchPredicate
{
public:
    // The attributes a search without a domain matches, in the order of DocumentRow::SearchText.
    static const QStringList& defaultAttributes();

protected:
    QStringList attributeNamesForDomain(const QString& domain, QString& value) const override;
    PredicatePtr predicateForOption(const QString&) const override { return nullptr; }
};
