#pragma once

#include "foundation/Decimal.h"
#include "model/BaseSchema.h"
#include "model/TaxDetail.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class CategorySchema;
class ContactSchema;
class TagSchema;

// One receipt (a financial document with amounts; `doctype` absent) or plain document (`doctype`
// names a document type). The rules that give the stored attributes their meaning live here; they
// run on the queue of the record's context. Absent values are std::nullopt, a null QString or an
// invalid QDateTime.
class DocumentSchema : public BaseSchema
{
public:
    static constexpr const char16_t* kEntityName = u"DocumentSchema";
    using BaseSchema::BaseSchema;

    void awakeFromInsert() override;

    // A new document in the context with a new uid and every insert default. Does not save.
    static DocumentSchema* zqMakeDocumentSchema(ManagedObjectContext* moc);

    // Stored keys a derived key depends on, for bindings that observe the derived key.
    static QStringList keyPathsForValuesAffecting(const QString& key);

    // --- Kind and direction ---
    bool zqIsDocument() const;
    // true: the default document type (created in the context when missing, not saved); false: a receipt.
    void setZqIsDocument(bool isDocument);
    bool zqReadIsReceipt() const;
    bool zqIsCredit() const;
    // Makes the record a receipt, then sets `credit`.
    void setZqIsCredit(bool credit);
    // A receipt: `credit` (false when absent); a document: nothing.
    std::optional<bool> zqReadIsCredit() const;

    // --- Receipt-only views (a document reads nothing and ignores writes) ---
    QString zqReadCurrencyCode() const;
    std::optional<Decimal> zqGross() const;
    void setZqGross(const std::optional<Decimal>& gross);
    std::optional<Decimal> zqReadNet() const;
    std::optional<Decimal> zqReadTax() const;
    QDateTime zqPaymentDate() const;
    void setZqPaymentDate(const QDateTime& date);

    // --- Currency ---
    // The library default currency from the context's workspace; "USD" without either.
    QString defaultCurrencyCode() const;
    bool isDefaultCurrency() const;
    // A receipt's currency, "???" when it has none; a document: null.
    QString currencyString() const;
    QString zqCurrencyCode() const;
    // Trimmed, aliases ("€", "euro", "$"...) mapped, upper-cased and stored; null stores the
    // default currency. Then asks for a fresh exchange rate when that applies.
    void setZqCurrencyCode(const QString& code);

    // --- Amounts ---
    // The stored values the normalised and signed amounts are made of, with their rules: a reading
    // of many documents' values without a record each applies the same rules.
    struct StoredAmounts
    {
        std::optional<Decimal> gross;
        std::optional<Decimal> tax;
        std::optional<Decimal> amount;       // in the library's currency
        std::optional<Decimal> exchangeRate; // of a foreign currency
        bool defaultCurrency = false;
        std::optional<bool> credit;

        std::optional<Decimal> net() const;
        // In the library's currency: the stored values, or a foreign currency's conversion, which
        // needs both the converted amount and its rate. Without them every value in the library's
        // currency is empty, never the foreign figure.
        bool hasLibraryCurrencyValues() const { return defaultCurrency || (amount && exchangeRate); }
        // A foreign amount that the sums in the library's currency must leave out (and count).
        bool lacksExchangeRate() const;
        std::optional<Decimal> amountNormalized() const;
        std::optional<Decimal> netNormalized() const;
        std::optional<Decimal> taxNormalized() const;
        // Negated for a debit (`credit` set and false).
        std::optional<Decimal> signedValue(const std::optional<Decimal>& value) const;
    };
    StoredAmounts storedAmounts() const;

    std::optional<Decimal> net() const;
    // A receipt with a gross in a foreign currency and no exchange rate yet: its values in the
    // library's currency are empty, and sums of them say they leave it out.
    bool lacksExchangeRate() const;
    std::optional<Decimal> amountNormalized() const;
    std::optional<Decimal> exchangeRateNormalized() const;
    std::optional<Decimal> netNormalized() const;
    std::optional<Decimal> taxNormalized() const;
    // The values negated for a debit (`credit` set and false).
    std::optional<Decimal> signedNet() const;
    std::optional<Decimal> signedTax() const;
    std::optional<Decimal> signedAmount() const;
    std::optional<Decimal> signedGross() const;
    std::optional<Decimal> signedNetNormalized() const;
    std::optional<Decimal> signedTaxNormalized() const;
    std::optional<Decimal> signedAmountNormalized() const;

    // The amount editor's value: `gross`, or a map with "value" and "currencyCode".
    QVariant grossMagic() const;
    void setGrossMagic(const QVariant& value);

    // Hands a saved, changed, not busy receipt in a foreign currency to the exchange-rate service.
    void requestExchangeRateUpdateIfNeeded();

    // --- Tax details ---
    // Rate key -> amount, from `taxDetailsJson`; empty when absent or unreadable (logged).
    QMap<QString, Decimal> zqTaxDetailsObject() const;
    // Stores the details as sorted JSON; `tax` is not changed.
    void setZqTaxDetailsObject(const QMap<QString, Decimal>& details);
    // The rates of a receipt's tax details (keys that are numbers other than 0), ascending: what
    // the document carries, whether or not the library still lists the rate.
    QList<Decimal> zqTaxDetailRates() const;
    // One entry per detail; percent read from the key (0 when it is no number), amount to cents.
    QList<TaxDetail> zqTaxDetailsList() const;
    // Sets (or with nothing removes) the entry of the rate; `tax` is not changed.
    void zqSetTaxDetailWithPercent(double percent, const std::optional<Decimal>& amount);
    // `tax` = the sum of the details, each rounded to cents (0 without details).
    void zqTaxUpdateSum();
    void removeAllTaxValues();
    // This rate alone, with this amount, and `tax` updated.
    void setTaxForRate(const Decimal& tax, double rate);
    // The stored amount of the rate, negated for a non-credit when `isSigned`.
    std::optional<Decimal> taxForRate(double rate, bool isSigned = false) const;

    // --- Dates, reference number, display values ---
    QDateTime dayDate() const;
    // Stores the day of the date (null clears it), then asks for a fresh exchange rate when that applies.
    void setDayDate(const QDateTime& date);
    QString dateString() const;
    // `paymentDate` (when set) where the open library counts payment dates, else `date`.
    QDateTime significantDate() const;
    // The same with the library's choice given, so that no settings record is read (any thread).
    QDateTime significantDate(bool paymentDateSignificant) const;
    static QDateTime significantDate(const QDateTime& date, const QDateTime& paymentDate, bool paymentDateSignificant);
    int year() const;
    qint64 referenceNumber() const;
    QString taxString() const;
    QString grossString() const;
    QString netString() const;
    QString amountString() const;
    QString grossWithCurrencyString() const;
    QString netWithCurrencyString() const;
    QString amountWithCurrencyString() const;
    QString grossWithAllCurrenciesString() const;
    bool hasBankPaymentData() const;
    // Names of the list icons ("ListStar"; "ListDocument", "ListCredit", "ListDebit"); null for none.
    QString flagImageName() const;
    QString creditImageName() const;
    QUrl pdfFileUrl() const;
    QUrl originalSourceFileURL() const;

    // --- Assets ---
    QString zqAsset() const;
    QString zqAssetOriginal() const;
    // Null clears; only "asset:" references are stored (others are logged and refused).
    void setZqAsset(const QString& reference);
    void setZqAssetOriginal(const QString& reference);
    QUrl zqAssetFileUrl() const;
    QUrl zqAssetOriginalFileUrl() const;
    QString zqAssetOriginalPathExtension() const;
    std::optional<QByteArray> zqAssetData() const;
    std::optional<QByteArray> zqAssetOriginalData() const;
    // Stores the bytes through the open library and sets the reference; false when nothing was stored.
    [[nodiscard]] bool zqAssetSetSyncWithData(const QByteArray& data, const QString& name = {},
                                              const QString& mime = {});
    [[nodiscard]] bool zqAssetOriginalSetSyncWithData(const QByteArray& data, const QString& name = {},
                                                      const QString& mime = {});
    // The same for the PDF through the library's asynchronous store; `done` (optional) learns
    // whether a reference was set. The reference is set on the record's context queue.
    void zqAssetSet(const QByteArray& data, const QString& name, const QString& mime,
                    std::function<void(bool)> done = {});
    // Writes the file's bytes atomically to the local file URL; false when there were none or the
    // write failed (logged).
    bool copyFileToPath(const QUrl& url) const;
    bool copyOriginalFileToPath(const QUrl& url) const;
    // The export name of the document without ".pdf", from the export template. Its folders hold
    // at most kMaxFolderNameBytes bytes each, its file name kMaxFileNameTorsoBytes: room is left
    // for ".pdf" (or an original's extension) and " 123" that makes a name unique in a batch.
    static constexpr qsizetype kMaxFolderNameBytes = 255;
    static constexpr qsizetype kMaxFileNameTorsoBytes = 255 - 32;
    QString promisedFileNameTorso() const;
    QString promisedFileName() const;
    // One distinct file name per document, in order (case-insensitively distinct, so that names
    // survive file systems and archives that ignore case); remembered for promisedFileName().
    static QStringList uniquePromisedFileNamesForDocumentEntities(const QList<DocumentSchema*>& documents,
                                                                  bool withoutFolder);
    // The file of an asset reference inside the open library, or an empty URL.
    static QUrl fileURLForAssetUrl(const QString& reference);

    // --- Tags ---
    QStringList zqTagsUIDList() const;
    void zqTagsSetByUID(const QStringList& uids);
    QList<TagSchema*> zqTags() const;
    void setZqTags(const QList<TagSchema*>& tags);
    void zqSetTag(const QString& uid, bool active);
    void zqTagsSetByString(const QStringList& titles);
    QString zqTagsAsCommaSeparatedString() const;

    // --- JSON form ---
    QVariantMap toJSONObject() const;
    QVariantMap toDictionary() const;
    QVariantMap toPlistObject() const { return toDictionary(); }

    // --- Relations by uid ---
    ContactSchema* zqContact() const;
    CategorySchema* zqCategory() const;
    QString zqContactTitle() const;
    QString zqCategoryTitle() const;
    // Finds (title ==[cd], not deleted) or creates a record of the entity in the document's
    // context; a child context creates it in its parent and saves the parent.
    BaseSchema* assignByTitle(const QString& entityName, const QString& title, const QString& uid = {});

    // --- Smart assignment ---
    QString zqGuessContact() const;
    void assignSmartContact(const QString& contactUid, bool updateOtherCandidates, bool updateCategory);
    void assignSmartCategory(const QString& categoryUid, bool updateOtherCandidates);
    void zqAssignContactWithTitle(const QString& title);
    void zqAssignCategory(const QString& title);
    // The most frequent non-null text value of `key` among the documents matching the predicate.
    QString zqMostFrequent(const QString& key, const PredicatePtr& predicate) const;

private:
    std::optional<Decimal> signedValue(const std::optional<Decimal>& value) const;
    QString amountText(const std::optional<Decimal>& value) const;
    [[nodiscard]] bool setAssetReference(const QString& key, const QString& reference, const QString& warningPrefix);
    std::optional<QByteArray> assetData(const QString& key, const QString& errorPrefix) const;
    bool copyAsset(const QString& key, const QUrl& url, const QString& errorPrefix) const;
    [[nodiscard]] bool storeAssetSync(const QString& key, const QByteArray& data, const QString& name,
                                      const QString& mime);
    QString fingerprint() const;
};

// Finds the uid of the tag titled `title` (exact cache hit, else title ==[cd]) or, with `create`,
// makes and saves a new tag; nothing for a missing context, empty title or missing workspace.
[[nodiscard]] std::optional<QString> getOrCreateTagUID(ManagedObjectContext* moc, const QString& title, bool create);
