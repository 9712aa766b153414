#pragma once

#include "foundation/Decimal.h"
#include "store/EntityDescription.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <QVector>
#include <optional>

#include <array>
#include <memory>
#include <optional>

// What the document list shows, sorts and searches of one document, kept small for lists of tens
// of thousands: the values its columns, status icons and commands read, typed; the texts many rows
// have alike (the titles of contact, category and tags, the currency, the document type) once for
// each combination a fetch meets; and the texts the search reads, folded once (case and
// diacritics, textfolding::foldedUtf8) when the list is fetched, the row's own back to back in one
// buffer. The long texts (content, notes) and the reference are kept only folded, for the search.
class DocumentRow
{
public:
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

    // The values value() answers, in the order of valueKeys().
    enum Key {
        Title,
        CurrencyCode,
        Date,
        PaymentDate,
        Gross,
        Amount,
        ExchangeRate,
        Credit,
        Star,
        Confirmed,
        StatusCode,
        Doctype,
        Archived,
        Deleted,
        Uid,
        ContactTitle,
        CategoryTitle,
        Tags,
        KeyCount
    };

    const QString& uid() const { return m_uid; }
    // Texts of absent values are null.
    const QString& title() const { return m_title; }
    const QString& contactTitle() const;
    const QString& currencyCode() const;
    const QDateTime& date() const { return m_date; }
    // Nothing when absent.
    const Decimal* gross() const { return has(Gross) ? &m_gross : nullptr; }
    // The amount in the library's currency `currency`: the gross in that currency, else the
    // conversion when it has its rate; nothing for a plain document or without a conversion.
    std::optional<Decimal> amountIn(const QString& currency) const;

    // The value was not absent (the titles of contact, category and tags always are).
    bool has(Key key) const { return m_present & (1u << key); }
    // The value as the document's value() reads it; an invalid one when absent.
    QVariant value(Key key) const;
    QVariant value(const QString& key) const;
    QString text(const char* key) const { return value(QString::fromLatin1(key)).toString(); }
    // The folded text the search reads; nothing when the value was absent. `nullFold`: its folding
    // is null, not just empty.
    std::optional<QByteArrayView> folded(SearchText text, bool* nullFold = nullptr) const;

    // The keys of value(), by Key.
    static const QStringList& valueKeys();
    // The Key of a name of valueKeys(), or -1.
    static int keyOf(const QString& key);
    // The search text of a key, or -1.
    static int searchTextOf(const QString& key);

    // The row as the store's predicates see it: the keys of valueKeys() (at their Key), then the
    // texts only the search reads. A search binds to it and is evaluated by the store's evaluator
    // over the rows.
    static const EntityDescription& entity();

    // The stored attributes a row is made of, as a list fetches them.
    static const QStringList& fetchedKeys();

    // Makes the rows of one fetch from their values of fetchedKeys() (in that order, as the
    // document's value() reads them), with the titles looked up by uid; rows with the same titles,
    // currency and type share them. One maker per thread.
    class Maker
    {
    public:
        Maker(const QHash<QString, QString>& contactTitles, const QHash<QString, QString>& categoryTitles,
              const QHash<QString, QString>& tagTitles);
        ~Maker();
        DocumentRow make(const QVector<QVariant>& fetched);

    private:
        struct Shared;
        std::unique_ptr<Shared> m_shared;
    };

private:
    // What rows with the same titles, currency and document type share.
    struct Common : QSharedData
    {
        QString contactTitle, categoryTitle, tags, currencyCode, doctype;
        // The folded currency, category, contact and tags, in the order of SearchText.
        std::array<QByteArray, 4> folded;
        quint16 hasText = 0;  // bit per SearchText, as the row's
        quint16 nullFold = 0; // bit per SearchText, as the row's
    };
    // The search texts a row keeps in its own buffer, in the order of SearchText.
    static constexpr int kOwnTexts = 5;

    QString m_uid;
    QString m_title;
    QDateTime m_date;
    QDateTime m_paymentDate;
    Decimal m_gross;
    Decimal m_amount;
    Decimal m_exchangeRate;
    QExplicitlySharedDataPointer<const Common> m_common;
    QByteArray m_folded;                     // the own search texts, folded, back to back
    std::array<quint32, kOwnTexts> m_ends{}; // where each own text ends in m_folded
    qint64 m_statusCode = 0;
    quint32 m_present = 0;  // bit per Key: the value was not absent
    quint32 m_true = 0;     // bit per Key of a boolean: the value is true
    quint16 m_hasText = 0;  // bit per SearchText: the value was not absent
    quint16 m_nullFold = 0; // bit per SearchText: its folded text is empty and null, not just empty
};
