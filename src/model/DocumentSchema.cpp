/*
 * Sets the insert defaults of a document and says which keys each derived value depends on. The
 * dependencies sit in one table that maps a derived key to its direct inputs, and keys without an
 * entry fall through to the base class. Inputs may themselves be derived, so whoever needs the
 * stored keys behind a value has to look up the inputs in turn.
 */
#include "model/DocumentSchema.h"

#include "model/AttributeKeys.h"
#include "model/ModelStore.h"

#include <QHash>

void DocumentSchema::awakeFromInsert()
{
    // The base fills the uid, dates and flags shared by all records. No default is set for
    // doctype, so a new record starts as a receipt.
    BaseSchema::awakeFromInsert();
    // Written directly: no alias mapping and no exchange-rate request at insert.
    setPrimitiveValuesIfAbsent({{attr::currencyCode, defaultCurrencyCode()},
                                {attr::busy, false},
                                {attr::star, false},
                                {attr::credit, false},
                                {attr::confirmed, false},
                                {attr::ocr, false}});
}

DocumentSchema* DocumentSchema::zqMakeDocumentSchema(ManagedObjectContext* moc)
{
    // With no uid and a null title, createRecord() makes a new uid and leaves the title default in
    // place.
    return zqCreateRecord<DocumentSchema>(moc);
}

QStringList DocumentSchema::keyPathsForValuesAffecting(const QString& key)
{
    // Built once, on the first call, and constant afterwards; C++ guarantees that concurrent first
    // calls initialise it only once.
    static const QHash<QString, QStringList> table = [] {
        // The keys are spelled out as literals rather than taken from attr, so the compiler will
        // not notice when an attribute is renamed; the entries must be changed by hand.
        auto list = [](std::initializer_list<const char16_t*> keys) {
            QStringList out;
            for (const char16_t* k : keys)
                out.append(QString::fromUtf16(k));
            return out;
        };
        QHash<QString, QStringList> t;
        // Amounts and currency.
        t.insert(QStringLiteral("zqIsDocument"), list({u"doctype"}));
        t.insert(QStringLiteral("zqReadIsReceipt"), list({u"doctype"}));
        // One lookup goes one level deep: this returns zqReadIsReceipt and credit, and only a
        // second lookup, of zqReadIsReceipt, leads to doctype.
        t.insert(QStringLiteral("zqReadIsCredit"), list({u"zqReadIsReceipt", u"credit"}));
        t.insert(QStringLiteral("zqIsCredit"), list({u"credit"}));
        // The receipt-only views list zqReadIsReceipt because a document reads nothing: setting
        // doctype empties them although the stored currency or amount stays the same.
        t.insert(QStringLiteral("zqReadCurrencyCode"), list({u"zqReadIsReceipt", u"currencyCode"}));
        t.insert(QStringLiteral("zqPaymentDate"), list({u"zqReadIsReceipt", u"paymentDate"}));
        t.insert(QStringLiteral("zqReadNet"), list({u"zqReadIsReceipt", u"net"}));
        t.insert(QStringLiteral("zqReadTax"), list({u"zqReadIsReceipt", u"tax"}));
        t.insert(QStringLiteral("zqGross"), list({u"zqReadIsReceipt", u"gross"}));
        t.insert(QStringLiteral("defaultCurrencyCode"), list({u"currencyCode"}));
        t.insert(QStringLiteral("defaultCurrency"), list({u"currencyCode"}));
        t.insert(QStringLiteral("currencyString"), list({u"currencyCode"}));
        t.insert(QStringLiteral("zqCurrencyCode"), list({u"currencyCode"}));
        t.insert(QStringLiteral("net"), list({u"gross", u"tax"}));
        t.insert(QStringLiteral("amountNormalized"),
                 list({u"gross", u"amount", u"currencyCode", u"defaultCurrencyCode", u"doctype"}));
        // gross and tax are already inputs of net; naming them here makes them visible in a single
        // lookup.
        t.insert(QStringLiteral("netNormalized"), list({u"net", u"gross", u"tax", u"currencyCode"}));
        t.insert(QStringLiteral("taxNormalized"), list({u"tax", u"currencyCode"}));
        // credit decides the sign: an amount of 20 reads as -20 when credit is false, so flipping
        // it changes the value while amountNormalized stays the same.
        t.insert(QStringLiteral("signedAmountNormalized"), list({u"amountNormalized", u"doctype", u"credit"}));
        t.insert(QStringLiteral("grossMagic"), list({u"gross"}));
        // Tax details.
        t.insert(QStringLiteral("zqTaxDetailsList"), list({u"taxDetailsJson"}));
        // tax is not an input, since the details and the stored total are written separately.
        t.insert(QStringLiteral("zqTaxDetailsObject"), list({u"taxDetailsJson"}));
        // Dates and display values.
        t.insert(QStringLiteral("dayDate"), list({u"date"}));
        // Either date can be the one shown. The library's choice between them is no key of the
        // record, so it has no entry.
        t.insert(QStringLiteral("significantDate"), list({u"date", u"paymentDate"}));
        t.insert(QStringLiteral("year"), list({u"dateCreated"}));
        t.insert(QStringLiteral("referenceNumber"), list({u"name"}));
        t.insert(QStringLiteral("taxString"), list({u"tax"}));
        t.insert(QStringLiteral("grossString"), list({u"gross"}));
        t.insert(QStringLiteral("netString"), list({u"net"}));
        t.insert(QStringLiteral("amountString"), list({u"amountNormalized"}));
        t.insert(QStringLiteral("grossWithCurrencyString"), list({u"gross", u"currencyCode"}));
        t.insert(QStringLiteral("netWithCurrencyString"), list({u"net", u"currencyCode"}));
        t.insert(QStringLiteral("grossWithAllCurrenciesString"), list({u"gross", u"currencyCode"}));
        t.insert(QStringLiteral("amountWithCurrencyString"), list({u"amountNormalized", u"currencyCode", u"doctype"}));
        t.insert(QStringLiteral("flagImage"), list({u"star"}));
        // doctype tells a document's icon from a receipt's, and credit tells the credit icon from
        // the debit one.
        t.insert(QStringLiteral("creditImage"), list({u"credit", u"doctype"}));
        t.insert(QStringLiteral("pdfFileUrl"), list({u"asset"}));
        t.insert(QStringLiteral("originalSourceFileURL"), list({u"urlString"}));
        // Assets.
        t.insert(QStringLiteral("zqAsset"), list({u"asset"}));
        t.insert(QStringLiteral("zqAssetFileUrl"), list({u"asset"}));
        t.insert(QStringLiteral("promisedFileName"), list({u"asset"}));
        t.insert(QStringLiteral("zqAssetOriginal"), list({u"assetOriginal"}));
        t.insert(QStringLiteral("zqAssetOriginalFileUrl"), list({u"assetOriginal"}));
        // Tags and relations.
        t.insert(QStringLiteral("zqTags"), list({u"tagsJson", u"deleted_"}));
        // With deleted_ listed, deleting or restoring the document also refreshes bindings on its
        // tags.
        t.insert(QStringLiteral("zqTagsUIDList"), list({u"tagsJson", u"deleted_"}));
        t.insert(QStringLiteral("zqTagsAsCommaSeparatedString"), list({u"tagsJson", u"deleted_"}));
        t.insert(QStringLiteral("zqContact"), list({u"contact"}));
        t.insert(QStringLiteral("zqCategory"), list({u"category"}));
        // contact holds only a uid, so renaming the contact record itself changes no key listed
        // here.
        t.insert(QStringLiteral("zqContactTitle"), list({u"contact"}));
        t.insert(QStringLiteral("zqCategoryTitle"), list({u"category"}));
        return t;
    }();
    const auto it = table.constFind(key);
    // An entry here replaces the base answer and is not merged with it. For example, zqIsDeleted
    // has no entry and resolves to deleted_ in the base, while gross has none in either and gives
    // an empty list.
    return it != table.constEnd() ? it.value() : BaseSchema::keyPathsForValuesAffecting(key);
}
