/*
 * Builds the compact rows of the document list and answers questions about them. A Maker takes the
 * fetched values of one document in the order of fetchedKeys(), sets a bit for each value that is
 * present, stores the typed values and folds the search texts. Texts that rows tend to have alike
 * go into a group that later rows of the same Maker share; the others go into the row's own
 * buffer. The value and folded-text lookups then read those bits and slots. The enums, the key
 * lists and the buffer slots have to stay in the same order, because the lookups go by position.
 */
#include "window/DocumentRow.h"

#include "window/QYSearchPredicate.h"

#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "store/AttributeDescription.h"
#include "store/FlagKeys.h"
#include "store/ManagedObjectModel.h"
#include "store/TextFolding.h"

#include <QStringList>

namespace {

// Used only to ask whether a folding is null; the stored bytes come from foldedUtf8().
constexpr int kFold = textfolding::CaseInsensitive | textfolding::DiacriticInsensitive;
// The shared texts are the four consecutive SearchText values from here on: 4 to 7, currency,
// category, contact and tags. A search text added among them shifts the offsets in Common::folded.
constexpr int kFirstCommonText = DocumentRow::CurrencyText;
// One bit per Key whose value is a boolean. Such values live in m_true alone, so value() has to
// test this mask before its switch, which has no case for them. The 18 keys fit in the 32 bits.
constexpr quint32 kBooleans = (1u << DocumentRow::Credit) | (1u << DocumentRow::Star) | (1u << DocumentRow::Confirmed)
                              | (1u << DocumentRow::Archived) | (1u << DocumentRow::Deleted);

bool isCommon(int text)
{
    return text >= kFirstCommonText && text < kFirstCommonText + 4;
}

// The place of an own search text in the row's buffer.
int ownIndex(int text)
{
    // The first four search texts already have the slots 0 to 3. The uid is 8 in SearchText,
    // behind the shared ones, and takes the free slot 4.
    return text == DocumentRow::UidText ? 4 : text;
}

// searchTextOf() hands out positions in this list as SearchText values, so the default attributes
// have to be eight and in the order of the enum for the uid to land on 8.
const QStringList& searchKeys()
{
    // In the order of DocumentRow::SearchText: the attributes a search matches, then the id that a
    // search by id looks at.
    static const QStringList keys = QYDataSearchPredicate::defaultAttributes() + QStringList{attr::uid};
    return keys;
}

// The position of each key in `keys`.
QHash<QString, int> positions(const QStringList& keys)
{
    // A key listed twice keeps its last position, since insert() replaces the earlier one.
    QHash<QString, int> map;
    for (int i = 0; i < keys.size(); ++i)
        map.insert(keys[i], i);
    return map;
}

// Where the fetched values after those of the Keys up to Uid lie.
enum Fetched {
    // These count positions in the fetched values, not Keys. FetchedContact and ContactTitle are
    // both 15, but the fetched value there is the contact's uid, and the title comes from a lookup
    // in make().
    FetchedContact = DocumentRow::Uid + 1,
    FetchedCategory,
    FetchedTags,
    FetchedName,
    FetchedContent,
    FetchedNotes,
};

} // namespace

// A new key goes to the same place here and in the Key enum. The keys up to the uid are stored
// attributes and are fetched as they are; the last three are titles that make() works out, so they
// have to stay behind the uid.
const QStringList& DocumentRow::valueKeys()
{
    static const QStringList keys = {attr::title,
                                     attr::currencyCode,
                                     attr::date,
                                     attr::paymentDate,
                                     attr::gross,
                                     attr::amount,
                                     attr::exchangeRate,
                                     attr::credit,
                                     attr::star,
                                     attr::confirmed,
                                     attr::statusCode,
                                     attr::doctype,
                                     attr::archived,
                                     attr::deleted_,
                                     attr::uid,
                                     QStringLiteral("zqContactTitle"),
                                     QStringLiteral("zqCategoryTitle"),
                                     QStringLiteral("zqTagsAsCommaSeparatedString")};
    return keys;
}

int DocumentRow::keyOf(const QString& key)
{
    static const QHash<QString, int> index = positions(valueKeys());
    return index.value(key, -1);
}

// Gives 21 keys: the first 15 of valueKeys(), then the six whose places the Fetched enum names.
// Changing this order means changing that enum as well, since make() reads by position.
const QStringList& DocumentRow::fetchedKeys()
{
    // The stored values of valueKeys() at their Key, then what the titles and the search read.
    static const QStringList keys =
        valueKeys().mid(0, Uid + 1)
        + QStringList{attr::contact, attr::category, attr::tagsJson, attr::name, attr::content, attr::notes};
    return keys;
}

// Builds a small model with one entity, by way of JSON, once on the first call. A failure is kept
// too: without a model each later call gets the empty entity.
const EntityDescription& DocumentRow::entity()
{
    // A stored key has the type of the document's attribute, a title is a text.
    static const ManagedObjectModelPtr model = [] {
        const StoreResult<ManagedObjectModelPtr> documents =
            ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::mainBundlePath()));
        // Without the document's entity the attributes below all fall back to strings; the row's
        // entity can still be made, and the error is logged.
        const EntityDescription* document =
            documents ? (*documents)->entity(QStringLiteral("DocumentSchema")) : nullptr;
        // The value keys come first so that an attribute's place equals its Key. Search keys
        // already among them, such as the title, are not added a second time.
        QStringList keys = valueKeys();
        for (const QString& key : searchKeys())
            if (!keys.contains(key))
                keys.append(key);
        QVariantList attributes;
        for (const QString& key : keys) {
            const AttributeDescription* attribute = document ? document->attribute(key) : nullptr;
            attributes.append(QVariantMap{
                {QStringLiteral("name"), key},
                {QStringLiteral("type"),
                 AttributeDescription::typeName(attribute ? attribute->type() : AttributeDescription::Type::String)}});
        }
        const QVariantMap row{{QStringLiteral("name"), QStringLiteral("DocumentRow")},
                              {QStringLiteral("attributes"), attributes}};
        StoreResult<ManagedObjectModelPtr> made =
            ManagedObjectModel::fromJson(jsonData(QVariantMap{{QStringLiteral("entities"), QVariantList{row}}}));
        if (!document || !made)
            MuraLogger::error(QStringLiteral("#search the rows of the document list have no entity: ")
                              + (made ? QString() : made.error().description));
        return made.value_or(nullptr);
    }();
    static const EntityDescription empty;
    const EntityDescription* row = model ? model->entity(QStringLiteral("DocumentRow")) : nullptr;
    return row ? *row : empty;
}

int DocumentRow::searchTextOf(const QString& key)
{
    static const QHash<QString, int> index = positions(searchKeys());
    return index.value(key, -1);
}

// Returns a reference, so a row without a group needs a lasting empty string to refer to. The
// reference to a group's title holds as long as a row or the Maker keeps that group.
const QString& DocumentRow::contactTitle() const
{
    static const QString none;
    return m_common ? m_common->contactTitle : none;
}

const QString& DocumentRow::currencyCode() const
{
    static const QString none;
    return m_common ? m_common->currencyCode : none;
}

// Presence is tested first, so an absent number or date gives an invalid QVariant and not the zero
// or empty member. The title keys are marked present in made rows, so a contact without a known
// title gives a valid QVariant with a null string.
QVariant DocumentRow::value(Key key) const
{
    if (!has(key))
        return {};
    if (kBooleans & (1u << key))
        return bool(m_true & (1u << key));
    switch (key) {
    case Title: return m_title;
    case CurrencyCode: return currencyCode();
    case Date: return m_date;
    case PaymentDate: return m_paymentDate;
    case Gross: return QVariant::fromValue(m_gross);
    case Amount: return QVariant::fromValue(m_amount);
    case ExchangeRate: return QVariant::fromValue(m_exchangeRate);
    case StatusCode: return m_statusCode;
    case Doctype: return m_common ? m_common->doctype : QString();
    case Uid: return m_uid;
    case ContactTitle: return contactTitle();
    case CategoryTitle: return m_common ? m_common->categoryTitle : QString();
    case Tags: return m_common ? m_common->tags : QString();
    default: return {};
    }
}

// Any document type that is present rules an amount out. A row in the asked currency answers with
// its gross alone: if that is absent the result is nothing, even when a converted amount exists.
// For example, a USD row with gross 110, amount 100 and a rate gives 100 for EUR and 110 for USD.
std::optional<Decimal> DocumentRow::amountIn(const QString& currency) const
{
    if (has(Doctype))
        return std::nullopt;
    if (has(CurrencyCode) && currencyCode() == currency)
        return has(Gross) ? std::optional<Decimal>(m_gross) : std::nullopt;
    if (has(Amount) && has(ExchangeRate))
        return m_amount;
    return std::nullopt;
}

QVariant DocumentRow::value(const QString& key) const
{
    const int k = keyOf(key);
    return k >= 0 ? value(Key(k)) : QVariant();
}

// Finds a text in the group or in the row's buffer, where it runs from the end of the slot before
// it to its own end. With ends 12, 12, 19, 19, 24 the title in slot 2 is the 7 bytes from 12. The
// view points into that storage and must not outlive it. `nullFold` is left untouched when the
// result is nothing.
std::optional<QByteArrayView> DocumentRow::folded(SearchText text, bool* nullFold) const
{
    const bool common = isCommon(text);
    if (common && !m_common) // a row not made by a Maker
        return std::nullopt;
    if (!((common ? m_common->hasText : m_hasText) & (1u << text)))
        return std::nullopt;
    if (nullFold)
        *nullFold = (common ? m_common->nullFold : m_nullFold) & (1u << text);
    if (common)
        return QByteArrayView(m_common->folded[text - kFirstCommonText]);
    const int own = ownIndex(text);
    const quint32 from = own > 0 ? m_ends[own - 1] : 0;
    return QByteArrayView(m_folded.constData() + from, qsizetype(m_ends[own] - from));
}

// The texts and titles the rows of one maker have met, each kept once.
struct DocumentRow::Maker::Shared
{
    // Decides which rows share a group. Rows that differ only in a null against an empty text, or
    // in an absent against an empty currency, must not meet here, or one would show the other's
    // search state.
    struct Key
    {
        std::array<QString, 5> texts; // contact, category and tags titles, currency, document type
        quint16 nulls = 0;            // bit per text: null, not just empty (equal strings compare equal)
        quint16 absent = 0;           // bit per text: the value was absent
        bool operator==(const Key& other) const
        {
            return nulls == other.nulls && absent == other.absent && texts == other.texts;
        }
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.texts[0], key.texts[1], key.texts[2], key.texts[3], key.texts[4], key.nulls,
                              key.absent);
        }
    };

    // The titles are references, so the three hashes given to the Maker have to outlive it.
    const QHash<QString, QString>& contactTitles;
    const QHash<QString, QString>& categoryTitles;
    const QHash<QString, QString>& tagTitles;
    QHash<Key, QExplicitlySharedDataPointer<const Common>> commons;
};

DocumentRow::Maker::Maker(const QHash<QString, QString>& contactTitles, const QHash<QString, QString>& categoryTitles,
                          const QHash<QString, QString>& tagTitles)
    : m_shared(new Shared{contactTitles, categoryTitles, tagTitles, {}})
{
}

// Defined here because the unique_ptr needs the full Shared to delete it, and the header only
// declares it.
DocumentRow::Maker::~Maker() = default;

// Reads the typed values, then finds the row's group, then folds the search texts. A list shorter
// than fetchedKeys() is accepted: the values beyond its end count as invalid ones.
DocumentRow DocumentRow::Maker::make(const QVector<QVariant>& fetched)
{
    const auto fetchedValue = [&](int i) { return i < fetched.size() ? fetched[i] : QVariant(); };
    const auto textOf = [&](int i) { return AttributeDescription::textOf(fetchedValue(i)); };
    DocumentRow row;
    for (int k = 0; k <= Uid; ++k) {
        const QVariant v = fetchedValue(k);
        if (AttributeDescription::isAbsent(v))
            continue;
        // Set before the boolean branch, so that a stored false stays distinct from an absent
        // value.
        row.m_present |= 1u << k;
        if (kBooleans & (1u << k)) {
            if (v.toBool())
                row.m_true |= 1u << k;
            continue;
        }
        switch (k) {
        case Title: row.m_title = v.toString(); break;
        case Date: row.m_date = v.toDateTime(); break;
        case PaymentDate: row.m_paymentDate = v.toDateTime(); break;
        case Gross:
        case Amount:
        case ExchangeRate: {
            Decimal& number = k == Gross ? row.m_gross : k == Amount ? row.m_amount : row.m_exchangeRate;
            // A value that already is a Decimal is copied as it is; others are parsed from their
            // text.
            number = v.typeId() == qMetaTypeId<Decimal>() ? *static_cast<const Decimal*>(v.constData())
                                                          : Decimal::fromString(v.toString());
            break;
        }
        case StatusCode: row.m_statusCode = v.toLongLong(); break;
        case Uid: row.m_uid = textOf(k); break;
        default: break; // the texts rows share, below
        }
    }
    // Set whatever was fetched: the uid and the three titles are always answered, if only with a
    // null text.
    row.m_present |= (1u << Uid) | (1u << ContactTitle) | (1u << CategoryTitle) | (1u << Tags);

    QStringList tags;
    const QVariant tagsJson = fetchedValue(FetchedTags);
    // Tags without a known title are skipped, so uids A, B and C with titles for A and C alone
    // give "Rent, Travel".
    if (tagsJson.typeId() == QMetaType::QByteArray)
        for (const QString& uid : flagkeys::members(*static_cast<const QByteArray*>(tagsJson.constData())))
            if (const auto it = m_shared->tagTitles.constFind(uid); it != m_shared->tagTitles.cend())
                tags.append(*it);
    Shared::Key key;
    // This order is contact, category, tags, currency, type. It differs from SearchText, where the
    // category comes before the contact, so the indexes below are crossed on purpose.
    key.texts = {m_shared->contactTitles.value(textOf(FetchedContact)),
                 m_shared->categoryTitles.value(textOf(FetchedCategory)), tags.join(QStringLiteral(", ")),
                 fetchedValue(CurrencyCode).toString(), fetchedValue(Doctype).toString()};
    // Null contact title and null currency, the others not null, set bits 0 and 3 and give 9.
    for (int i = 0; i < 5; ++i)
        key.nulls |= quint16(key.texts[i].isNull() << i);
    // toString() above turns an absent currency or type into an ordinary empty text, so their
    // absence is kept apart: 8 for the currency, 16 for the type, 24 for both.
    key.absent = quint16((!row.has(CurrencyCode) << 3) | (!row.has(Doctype) << 4));

    // The search texts: a row's own ones in its buffer, the shared ones with the row's group.
    auto& common = m_shared->commons[key];
    std::array<QVariant, SearchTextCount> texts;
    texts[ContentText] = fetchedValue(FetchedContent);
    texts[NotesText] = fetchedValue(FetchedNotes);
    texts[TitleText] = fetchedValue(Title);
    texts[NameText] = fetchedValue(FetchedName);
    // Taken from the fetched value and not from the key's text, so that an absent currency can
    // still be recognised.
    texts[CurrencyText] = fetchedValue(CurrencyCode);
    texts[CategoryText] = key.texts[1];
    texts[ContactText] = key.texts[0];
    texts[TagsText] = key.texts[2];
    texts[UidText] = row.m_uid;
    std::array<QByteArray, SearchTextCount> folded;
    quint16 hasText = 0, nullFold = 0;
    for (int t = 0; t < SearchTextCount; ++t) {
        const QVariant& v = texts[t];
        // An existing group already has these texts folded from equal values, so only the first
        // row of a group pays for them.
        if ((isCommon(t) && common) || AttributeDescription::isAbsent(v))
            continue;
        hasText |= quint16(1u << t);
        const QString text = v.toString();
        folded[t] = textfolding::foldedUtf8(text);
        // The stored bytes cannot tell a null folding from an empty one, so the text is folded
        // again, but only when the result is empty.
        if (folded[t].isEmpty() && textfolding::fold(text, kFold).isNull())
            nullFold |= quint16(1u << t);
    }
    // The mask is 0xf0, bits 4 to 7. It splits the flags between the row and its group, matching
    // where folded() looks for each.
    constexpr quint16 kCommonTexts = quint16(0xf << kFirstCommonText);
    row.m_hasText = hasText & ~kCommonTexts;
    row.m_nullFold = nullFold & ~kCommonTexts;
    // The group is filled completely before it is stored as const, since rows made later share it
    // unchanged.
    if (!common) {
        auto* made = new Common;
        made->contactTitle = key.texts[0];
        made->categoryTitle = key.texts[1];
        made->tags = key.texts[2];
        made->currencyCode = key.texts[3];
        made->doctype = key.texts[4];
        for (int t = kFirstCommonText; t < kFirstCommonText + 4; ++t)
            made->folded[t - kFirstCommonText] = folded[t];
        made->hasText = hasText & kCommonTexts;
        made->nullFold = nullFold & kCommonTexts;
        common = QExplicitlySharedDataPointer<const Common>(made);
    }
    row.m_common = common;

    // The sizes are summed first so that the buffer is allocated once.
    qsizetype size = 0;
    for (int t = 0; t < SearchTextCount; ++t)
        if (!isCommon(t))
            size += folded[t].size();
    row.m_folded.reserve(size);
    // The uid comes last here and has the last slot, so the slots fill in the order of the bytes,
    // which folded() relies on. An absent text adds nothing and repeats the end before it: sizes
    // 12, 0, 7, 0 and 5 give 12, 12, 19, 19, 24.
    for (int t = 0; t < SearchTextCount; ++t) {
        if (isCommon(t))
            continue;
        row.m_folded.append(folded[t]);
        row.m_ends[ownIndex(t)] = quint32(row.m_folded.size());
    }
    // A row without own texts keeps no buffer; its ends are all 0, so each lookup gives an empty
    // view.
    if (size == 0)
        row.m_folded = QByteArray();
    return row;
}
