#include "window/DocumentRow.h"

#include "foundation/Decimal.h"
#include "store/AttributeDescription.h"
#include "store/FlagKeys.h"
#include "store/TextFolding.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFold = textfolding::CaseInsensitive | textfolding::DiacriticInsensitive;

// The stored values the list's columns, status icons and commands read.
const QStringList& storedKeys()
{
    static const QStringList keys = {
        QStringLiteral("title"),     QStringLiteral("name"),        QStringLiteral("currencyCode"),
        QStringLiteral("date"),      QStringLiteral("paymentDate"), QStringLiteral("gross"),
        QStringLiteral("amount"),    QStringLiteral("credit"),      QStringLiteral("star"),
        QStringLiteral("confirmed"), QStringLiteral("statusCode"),  QStringLiteral("doctype"),
        QStringLiteral("archived"),  QStringLiteral("deleted_"),    QStringLiteral("contact"),
        QStringLiteral("category"),  QStringLiteral("dateCreated"), QStringLiteral("dateUpdated")};
    return keys;
}

const QHash<QString, int>& keyIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        const QStringList& keys = DocumentRow::shownKeys();
        for (int i = 0; i < keys.size(); ++i)
            map.insert(keys[i], i);
        return map;
    }();
    return index;
}

const QStringList& searchKeys()
{
    // In the order of DocumentRow::SearchText.
    static const QStringList keys = {QStringLiteral("content"),
                                     QStringLiteral("notes"),
                                     QStringLiteral("title"),
                                     QStringLiteral("name"),
                                     QStringLiteral("currencyCode"),
                                     QStringLiteral("zqCategoryTitle"),
                                     QStringLiteral("zqContactTitle"),
                                     QStringLiteral("zqTagsAsCommaSeparatedString"),
                                     QStringLiteral("uid")};
    return keys;
}

// What the full folding makes of each Latin-1 character, as UTF-8. Text of Latin-1 characters
// folds character by character: the decomposition of each one is its base letter and marks, the
// marks are dropped and nothing is left to compose.
const std::array<QByteArray, 256>& latin1Folds()
{
    static const std::array<QByteArray, 256> table = [] {
        std::array<QByteArray, 256> t;
        for (int c = 0; c < 256; ++c) {
            const QChar ch{char16_t(c)};
            t[c] = c < 0x80 ? QByteArray(1, char(ch.toLower().unicode()))
                            : textfolding::fold(QStringView(&ch, 1), kFold).toUtf8();
        }
        return t;
    }();
    return table;
}

std::optional<Decimal> decimalOf(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool))
        return Decimal(n);
    return std::nullopt;
}

std::optional<int> compareValues(const QVariant& a, const QVariant& b)
{
    if (const auto da = decimalOf(a), db = decimalOf(b); da && db) {
        const auto order = *da <=> *db;
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString());
    return std::nullopt;
}

using Op = Predicate::Operator;

// A [cd] comparison on a search text, done on the folded forms; nullopt when it is another kind.
std::optional<bool> foldedMatch(const Predicate& p, const DocumentRow& row, const QByteArray* foldedConstant)
{
    const int text = DocumentRow::searchTextOf(p.left().keyPath);
    const QVariant& constant = p.right().constant;
    const bool nilConstant = AttributeDescription::isAbsent(constant);
    if (text < 0 || p.options() != kFold || (!nilConstant && constant.typeId() != QMetaType::QString))
        return std::nullopt;
    const bool absent = !(row.hasText & (1u << text));
    const QByteArray pattern =
        foldedConstant ? *foldedConstant : (nilConstant ? QByteArray() : foldedForSearch(constant.toString()));
    const QByteArray& value = row.folded[text];
    if (!absent && !nilConstant && value.isEmpty()) {
        // An empty text answers as the folded texts do, where a null one starts with nothing.
        const QString t = (row.nullFold & (1u << text)) ? QString() : QStringLiteral("");
        const QString folded = textfolding::fold(constant.toString(), kFold);
        switch (p.op()) {
        case Op::Equal: return t == folded;
        case Op::NotEqual: return t != folded;
        case Op::BeginsWith: return t.startsWith(folded);
        case Op::EndsWith: return t.endsWith(folded);
        case Op::Contains: return t.contains(folded);
        case Op::Like: return textfolding::matches(textfolding::Match::Like, t, folded, 0);
        default: return std::nullopt;
        }
    }
    switch (p.op()) {
    case Op::Equal:
    case Op::NotEqual: {
        const bool equal = (absent || nilConstant) ? absent && nilConstant : value == pattern;
        return p.op() == Op::Equal ? equal : !equal;
    }
    case Op::BeginsWith: return !absent && !nilConstant && value.startsWith(pattern);
    case Op::EndsWith: return !absent && !nilConstant && value.endsWith(pattern);
    case Op::Contains: return !absent && !nilConstant && value.contains(pattern);
    case Op::Like:
        return !absent && !nilConstant
               && textfolding::matches(textfolding::Match::Like, QString::fromUtf8(value), QString::fromUtf8(pattern),
                                       0);
    default: return std::nullopt;
    }
}

} // namespace

bool comparisonMatches(const Predicate& p, const DocumentRow& row, const QByteArray* foldedConstant)
{
    if (p.left().kind != Predicate::Expression::Kind::KeyPath)
        return false;
    if (const std::optional<bool> folded = foldedMatch(p, row, foldedConstant))
        return *folded;
    const QVariant value = row.value(p.left().keyPath);
    const QVariant constant = p.right().constant;
    const bool absent = AttributeDescription::isAbsent(value);
    const bool nilConstant = AttributeDescription::isAbsent(constant);
    const int fold = p.options();
    switch (p.op()) {
    case Op::Equal:
    case Op::NotEqual: {
        bool equal;
        if (absent || nilConstant)
            equal = absent && nilConstant;
        else if (value.typeId() == QMetaType::QString && constant.typeId() == QMetaType::QString)
            equal = textfolding::matches(textfolding::Match::Equal, value.toString(), constant.toString(), fold);
        else
            equal = compareValues(value, constant) == 0;
        return p.op() == Op::Equal ? equal : !equal;
    }
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        if (absent || nilConstant)
            return false;
        const std::optional<int> c = compareValues(value, constant);
        if (!c)
            return false;
        return p.op() == Op::Less          ? *c < 0
               : p.op() == Op::LessOrEqual ? *c <= 0
               : p.op() == Op::Greater     ? *c > 0
                                           : *c >= 0;
    }
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like: {
        if (absent || nilConstant)
            return false;
        const textfolding::Match match = p.op() == Op::BeginsWith ? textfolding::Match::BeginsWith
                                         : p.op() == Op::EndsWith ? textfolding::Match::EndsWith
                                         : p.op() == Op::Contains ? textfolding::Match::Contains
                                                                  : textfolding::Match::Like;
        return textfolding::matches(match, value.toString(), constant.toString(), fold);
    }
    case Op::In: return false;
    }
    return false;
}

QByteArray foldedForSearch(QStringView text)
{
    const auto& table = latin1Folds();
    static const qsizetype widest = [&] {
        qsizetype w = 1;
        for (const QByteArray& folded : table)
            w = std::max(w, folded.size());
        return w;
    }();
    QByteArray out(text.size() * widest, Qt::Uninitialized);
    char* end = out.data();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x100)
            return textfolding::fold(text, kFold).toUtf8();
        if (u < 0x80) {
            *end++ = char(u >= u'A' && u <= u'Z' ? u + 32 : u);
            continue;
        }
        const QByteArray& folded = table[u];
        std::memcpy(end, folded.constData(), size_t(folded.size()));
        end += folded.size();
    }
    out.truncate(end - out.constData());
    return out;
}

const QStringList& DocumentRow::shownKeys()
{
    static const QStringList keys =
        storedKeys()
        + QStringList{QStringLiteral("uid"), QStringLiteral("zqContactTitle"), QStringLiteral("zqCategoryTitle"),
                      QStringLiteral("zqTagsAsCommaSeparatedString")};
    return keys;
}

int DocumentRow::searchTextOf(const QString& key)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        for (int i = 0; i < searchKeys().size(); ++i)
            map.insert(searchKeys()[i], i);
        return map;
    }();
    return index.value(key, -1);
}

QVariant DocumentRow::value(const QString& key) const
{
    const int i = keyIndex().value(key, -1);
    return i >= 0 && i < values.size() ? values[i] : QVariant();
}

const QStringList& DocumentRow::fetchedKeys()
{
    // The shown values first, then what only the search and the tags read.
    static const QStringList keys = storedKeys()
                                    + QStringList{QStringLiteral("uid"), QStringLiteral("tagsJson"),
                                                  QStringLiteral("content"), QStringLiteral("notes")};
    return keys;
}

DocumentRow DocumentRow::fromValues(const QVector<QVariant>& fetched, const QHash<QString, QString>& contactTitles,
                                    const QHash<QString, QString>& categoryTitles,
                                    const QHash<QString, QString>& tagTitles)
{
    static const int stored = int(storedKeys().size());
    static const int uidAt = int(fetchedKeys().indexOf(QStringLiteral("uid")));
    static const int tagsAt = int(fetchedKeys().indexOf(QStringLiteral("tagsJson")));
    static const int contactAt = int(fetchedKeys().indexOf(QStringLiteral("contact")));
    static const int categoryAt = int(fetchedKeys().indexOf(QStringLiteral("category")));
    const auto fetchedValue = [&](int i) { return i < fetched.size() ? fetched[i] : QVariant(); };
    const auto textOf = [&](int i) { return AttributeDescription::textOf(fetchedValue(i)); };
    DocumentRow row;
    row.uid = textOf(uidAt);
    row.values.reserve(shownKeys().size());
    for (int i = 0; i < stored; ++i)
        row.values.append(fetchedValue(i));
    QStringList tags;
    const QVariant tagsJson = fetchedValue(tagsAt);
    if (tagsJson.typeId() == QMetaType::QByteArray)
        for (const QString& uid : flagkeys::members(*static_cast<const QByteArray*>(tagsJson.constData())))
            if (const auto it = tagTitles.constFind(uid); it != tagTitles.cend())
                tags.append(*it);
    row.values.append(row.uid);
    row.values.append(contactTitles.value(textOf(contactAt)));
    row.values.append(categoryTitles.value(textOf(categoryAt)));
    row.values.append(tags.join(QStringLiteral(", ")));
    for (int t = 0; t < SearchTextCount; ++t) {
        const QString& key = searchKeys()[t];
        const int shown = keyIndex().value(key, -1);
        const QVariant v = shown >= 0 ? row.values[shown] : fetchedValue(int(fetchedKeys().indexOf(key)));
        if (AttributeDescription::isAbsent(v))
            continue;
        row.hasText |= quint16(1u << t);
        row.folded[t] = foldedForSearch(v.toString());
        if (row.folded[t].isEmpty() && textfolding::fold(v.toString(), kFold).isNull())
            row.nullFold |= quint16(1u << t);
    }
    return row;
}

bool rowMatches(const Predicate& p, const DocumentRow& row)
{
    switch (p.kind()) {
    case Predicate::Kind::True: return true;
    case Predicate::Kind::False:
    case Predicate::Kind::Invalid: return false;
    case Predicate::Kind::Comparison: return comparisonMatches(p, row, nullptr);
    case Predicate::Kind::Not: return !p.subpredicates().isEmpty() && !rowMatches(*p.subpredicates().first(), row);
    case Predicate::Kind::And:
        for (const PredicatePtr& sub : p.subpredicates())
            if (!rowMatches(*sub, row))
                return false;
        return true;
    case Predicate::Kind::Or:
        for (const PredicatePtr& sub : p.subpredicates())
            if (rowMatches(*sub, row))
                return true;
        return false;
    }
    return false;
}
