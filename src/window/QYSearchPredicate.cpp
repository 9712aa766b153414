#include "window/QYSearchPredicate.h"

#include "foundation/Decimal.h"
#include "foundation/MuraLogger.h"
#include "foundation/QYDecimalTransformer.h"
#include "model/AttributeKeys.h"

#include <QRegularExpression>

#include <exception>
#include <optional>

namespace {

const QRegularExpression& tokenPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?:$|\s)((<=|>=|<|>|=)? (\+|\-)? [0-9\.\,]+) | ((\+|\-)?([a-z]+:)?((\"([^\"]*)\")| ([^\s]+))))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::ExtendedPatternSyntaxOption
            | QRegularExpression::MultilineOption);
    return pattern;
}

std::optional<Predicate::Operator> takeOperator(QString& token)
{
    std::optional<Predicate::Operator> op;
    const struct
    {
        const char16_t* text;
        Predicate::Operator op;
    } operators[] = {{u"<=", Predicate::Operator::LessOrEqual},
                     {u">=", Predicate::Operator::GreaterOrEqual},
                     {u"<", Predicate::Operator::Less},
                     {u">", Predicate::Operator::Greater},
                     {u"=", Predicate::Operator::Equal}};
    for (const auto& candidate : operators) {
        const QString text = QString::fromUtf16(candidate.text);
        if (token.startsWith(text)) {
            token.remove(0, text.size());
            op = candidate.op;
        }
    }
    return op;
}

PredicatePtr amountPredicate(Predicate::Operator op, const Decimal& number)
{
    QList<PredicatePtr> sides;
    for (const QString& key : {attr::gross, attr::amount})
        sides.append(Predicate::andPredicate(
            {Predicate::comparison(key, Predicate::Operator::NotEqual, QVariant()),
             Predicate::comparison(key, Predicate::Operator::NotEqual, QVariant::fromValue(Decimal(0))),
             Predicate::comparison(key, op, QVariant::fromValue(number))}));
    return Predicate::orPredicate(sides);
}

PredicatePtr joinedOr(const QList<PredicatePtr>& list)
{
    return list.size() == 1 ? list.first() : Predicate::orPredicate(list);
}

} // namespace

PredicatePtr QYSearchPredicate::predicateFromSearchString(const QString& text) const
{
    if (text.isEmpty())
        return nullptr;
    try {
        QList<PredicatePtr> result;
        int tokens = 0;
        QRegularExpressionMatchIterator it = tokenPattern().globalMatch(text);
        while (it.hasNext() && tokens < MaxTokens) {
            QString token = it.next().captured(0).trimmed();
            if (token.isEmpty())
                continue;
            ++tokens;
            MuraLogger::debug(QStringLiteral("#search token %1").arg(token));

            std::optional<Predicate::Operator> op = takeOperator(token);
            bool plus = false;
            bool negated = false;
            if (token.startsWith(u'+')) {
                plus = true;
                token.remove(0, 1);
            } else if (token.startsWith(u'-')) {
                negated = true;
                token.remove(0, 1);
            }

            QString domain;
            QString value;
            bool phrase = false;
            if (token.startsWith(u'"')) {
                token.remove(0, 1);
                if (token.endsWith(u'"'))
                    token.chop(1);
                value = token;
                phrase = true;
                op.reset();
            } else if (token.startsWith(u'/')) {
                if (PredicatePtr option = predicateForOption(token.mid(1).toLower()))
                    result.append(negated ? Predicate::notPredicate(option) : option);
                continue;
            } else if (token.contains(u':')) {
                const QStringList parts = token.split(u':');
                value = parts.value(1);
                if (!value.isEmpty()) {
                    domain = parts.value(0).toLower();
                    if (value.startsWith(u'"')) {
                        value.remove(0, 1);
                        value.chop(1);
                    }
                }
            } else {
                value = token;
            }

            QList<PredicatePtr> parts;
            bool valueLeft = true;
            if (!phrase) {
                const std::optional<Decimal> number = QYDecimalTransformer::readDecimal(value);
                if (number && !number->isNaN() && *number > Decimal(0)) {
                    MuraLogger::debug(QStringLiteral("#search number %1").arg(number->toString()));
                    PredicatePtr amount = amountPredicate(op.value_or(Predicate::Operator::Equal), *number);
                    if (plus || negated) {
                        amount = Predicate::andPredicate(
                            {Predicate::comparison(
                                 attr::credit, plus ? Predicate::Operator::Equal : Predicate::Operator::NotEqual, true),
                             amount});
                        negated = false; // a minus before a number selects debits, it excludes nothing
                        valueLeft = false;
                    } else if (op) {
                        valueLeft = false;
                    }
                    parts.append(amount);
                }
            }
            if (valueLeft) {
                const QStringList attributes = attributeNamesForDomain(domain, value);
                QList<PredicatePtr> texts;
                const Predicate::Operator textOp =
                    attributes.size() == 1 ? Predicate::Operator::BeginsWith : Predicate::Operator::Contains;
                for (const QString& attribute : attributes)
                    texts.append(Predicate::comparison(attribute, textOp, value,
                                                       Predicate::CaseInsensitive | Predicate::DiacriticInsensitive));
                if (!texts.isEmpty()) {
                    PredicatePtr textPredicate = joinedOr(texts);
                    parts.append(negated ? Predicate::notPredicate(textPredicate) : textPredicate);
                }
            }
            if (!parts.isEmpty())
                result.append(joinedOr(parts));
        }
        if (result.isEmpty())
            return nullptr;
        PredicatePtr predicate = result.size() == 1 ? result.first() : Predicate::andPredicate(result);
        MuraLogger::debug(QStringLiteral("#search predicate %1").arg(predicate->format()));
        return predicate;
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("#search caught exception: %1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

QStringList QYSearchPredicate::attributeNamesForDomain(const QString&, QString&) const
{
    MuraLogger::warning(QStringLiteral("Do overwrite"));
    return {};
}

PredicatePtr QYSearchPredicate::predicateForOption(const QString&) const
{
    MuraLogger::warning(QStringLiteral("Do overwrite"));
    return nullptr;
}

const QStringList& QYDataSearchPredicate::defaultAttributes()
{
    static const QStringList list = {attr::content,
                                     attr::notes,
                                     attr::title,
                                     attr::name,
                                     attr::currencyCode,
                                     QStringLiteral("zqCategoryTitle"),
                                     QStringLiteral("zqContactTitle"),
                                     QStringLiteral("zqTagsAsCommaSeparatedString")};
    return list;
}

QStringList QYDataSearchPredicate::attributeNamesForDomain(const QString& domainIn, QString& value) const
{
    QString domain = domainIn;
    if (domain.isEmpty()) {
        if (value.isEmpty())
            return defaultAttributes();
        const QChar first = value.at(0);
        if (first == u'#')
            domain = QStringLiteral("tag");
        else if (first == u'@')
            domain = QStringLiteral("contact");
        else if (first == u'$')
            domain = QStringLiteral("category");
        else if (first == u'§')
            domain = QStringLiteral("uid");
        else
            return defaultAttributes();
        value.remove(0, 1);
    }
    if (domain.startsWith(u"id") || domain.startsWith(u"uid"))
        return {attr::uid};
    if (domain.startsWith(u"ca"))
        return {QStringLiteral("zqCategoryTitle")};
    if (domain.startsWith(u"p") || domain.startsWith(u"co"))
        return {QStringLiteral("zqContactTitle")};
    if (domain.startsWith(u"t"))
        return {QStringLiteral("zqTagsAsCommaSeparatedString")};
    return {};
}
