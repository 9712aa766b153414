#include "import/analyze/QYReceiptParserCurrency.h"

#include "foundation/QYRegex.h"
#include "foundation/SoftAssert.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

struct Tables
{
    QHash<QString, QString> names{
        {QStringLiteral("$"), QStringLiteral("USD")},    {QStringLiteral("$a"), QStringLiteral("AUD")},
        {QStringLiteral("a$"), QStringLiteral("AUD")},   {QStringLiteral("au$"), QStringLiteral("AUD")},
        {QStringLiteral("aud"), QStringLiteral("AUD")},  {QStringLiteral("chf"), QStringLiteral("CHF")},
        {QStringLiteral("dm"), QStringLiteral("DEM")},   {QStringLiteral("eur"), QStringLiteral("EUR")},
        {QStringLiteral("euro"), QStringLiteral("EUR")}, {QStringLiteral("euros"), QStringLiteral("EUR")},
        {QStringLiteral("gbp"), QStringLiteral("GBP")},  {QStringLiteral("sfr"), QStringLiteral("CHF")},
        {QStringLiteral("us$"), QStringLiteral("USD")},  {QStringLiteral("usd"), QStringLiteral("USD")},
        {QStringLiteral("£"), QStringLiteral("GBP")},    {QStringLiteral("¥"), QStringLiteral("JPY")},
        {QStringLiteral("€"), QStringLiteral("EUR")},
    };
    QSet<QString> dollarFamily;
    QSet<QString> yenFamily{QStringLiteral("JPY"), QStringLiteral("CNY"), QStringLiteral("CNH"), QStringLiteral("RMB")};
    std::shared_ptr<QYRegex> regex;

    Tables()
    {
        for (const char* code : {"ARS", "AUD", "BBD", "BMD", "BND", "BRL", "BSD", "BZD", "CAD", "CLP", "COP", "CUC",
                                 "CUP", "DOP", "FJD", "GYD", "HKD", "JMD", "KID", "KYD", "LRD", "MXN", "NAD", "NIO",
                                 "NZD", "SBD", "SGD", "SRD", "TTD", "TVD", "TWD", "USD", "UYU", "XCD", "ZWL"})
            dollarFamily.insert(QString::fromLatin1(code));
        QStringList keys = names.keys();
        // Longest first, then alphabetical: at one place the longest name that stands there wins.
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        QStringList alternatives;
        for (const QString& key : keys) {
            QString escaped;
            for (QChar c : key)
                escaped += c.isLetterOrNumber() ? QString(c) : QStringLiteral("\\") + c;
            if (key.size() == 1)
                alternatives << escaped;
            else
                alternatives << QStringLiteral("(\n(?<![[:alpha:]])  # Currency should stand free\n%1                "
                                               "# Here we get EUR, USD, etc.\n(?![[:alpha:]])   # Currency should "
                                               "stand free\n)")
                                    .arg(escaped);
        }
        regex = QYRegex::create(QStringLiteral("(%1)").arg(alternatives.join(u'|')),
                                QYRegex::CaseInsensitive | QYRegex::AllowCommentsAndWhitespace
                                    | QYRegex::AnchorsMatchLines);
        SOFT_ASSERT(regex->regex() != nullptr,
                    QStringLiteral("An important assertion did fail. Please send this error."));
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

QList<QVariantMap> QYReceiptParserCurrency::findInText(const QString& text, bool ocr, const QString& defaultCurrency,
                                                       const Block& block)
{
    Q_UNUSED(ocr);
    const Tables& t = tables();
    QList<QVariantMap> found;
    QHash<QString, int> counts;
    int bestCount = 0;
    QString best;
    t.regex->enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool&) {
        const QString name = match.stringValue().toLower();
        QString code;
        if (name == u"$" && t.dollarFamily.contains(defaultCurrency))
            code = defaultCurrency;
        else if (name == u"¥" && t.yenFamily.contains(defaultCurrency))
            code = defaultCurrency;
        else
            code = t.names.value(name);
        const int count = ++counts[code];
        if (count > bestCount) {
            bestCount = count;
            best = code;
        }
        const QYRegexMatch::Range range = match.match().range();
        if (block)
            block(text, range.location, range.length, code);
        found.append(QVariantMap{{QStringLiteral("currencyCode"), code}});
    });
    m_currencyCode = best;
    return found;
}
