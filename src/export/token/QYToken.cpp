/*
 * Turns a template into text by walking its elements: typed text is joined as it stands, and a
 * token reads a value from a TokenObject and writes it. evaluate() drives this for the public
 * entry points through the virtual transformedObject(), whose base form maps the key, reads the
 * value and hands it with the option to the virtual stringForValue(). Derived kinds can hook in at
 * either step and are created by class name in make(). While templates are edited, the same
 * writing code runs on a built-in sample record, which needs no document.
 */
#include "export/token/QYToken.h"

#include "export/token/QYTokenAmount.h"
#include "export/token/QYTokenCounter.h"
#include "export/token/QYTokenCurrency.h"
#include "export/token/QYTokenDate.h"
#include "export/token/QYTokenNet.h"
#include "export/token/QYTokenTags.h"
#include "export/token/QYTokenTax.h"
#include "export/token/QYTokenUID.h"
#include "export/token/TemplateStorage.h"

#include "library/QYTabrinoLibrary.h"
#include "model/SettingsSchema.h"

#include "foundation/Decimal.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MuraLog.h"
#include "foundation/TextUtils.h"

#include <QHash>

#include <stdexcept>

namespace {

// Token keys that read another name of the object.
const QHash<QString, QString>& keyPaths()
{
    // Keys missing from this table are read under their own name. Several spellings may share a
    // target: "contact", "contact.title" and "sender.title" all read zqContactTitle.
    static const QHash<QString, QString> table{
        {QStringLiteral("category"), QStringLiteral("zqCategoryTitle")},
        {QStringLiteral("category.title"), QStringLiteral("zqCategoryTitle")},
        {QStringLiteral("contact"), QStringLiteral("zqContactTitle")},
        {QStringLiteral("contact.title"), QStringLiteral("zqContactTitle")},
        {QStringLiteral("sender.title"), QStringLiteral("zqContactTitle")},
        {QStringLiteral("paymentDate"), QStringLiteral("zqPaymentDate")},
        {QStringLiteral("tags"), QStringLiteral("zqTags")},
    };
    return table;
}

// The English titles that the palettes and the default templates give the tokens of each key. A
// stored token still holding one of them (a template made in English, or before its language had a
// translation) shows it in the user's language.
const QHash<QString, QString>& givenTitles()
{
    // shownTitle() compares these texts exactly, so they have to match the English titles given to
    // new tokens; a token whose title differs in one letter counts as renamed by the user.
    static const QHash<QString, QString> table{
        {QStringLiteral("name"), QStringLiteral("Reference")},
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("gross"), QStringLiteral("Amount")},
        {QStringLiteral("net"), QStringLiteral("Net")},
        {QStringLiteral("tax"), QStringLiteral("Tax")},
        {QStringLiteral("currencyCode"), QStringLiteral("Currency")},
        {QStringLiteral("contact"), QStringLiteral("Contact")},
        {QStringLiteral("contact.title"), QStringLiteral("Contact")},
        {QStringLiteral("category"), QStringLiteral("Category")},
        {QStringLiteral("category.title"), QStringLiteral("Category")},
        {QStringLiteral("tags"), QStringLiteral("Tags")},
        {QStringLiteral("notes"), QStringLiteral("Notes")},
        {QStringLiteral("paymentDate"), QStringLiteral("Payment Date")},
        {QStringLiteral("uid"), QStringLiteral("Unique ID")},
        {QStringLiteral("counter"), QStringLiteral("Counter")},
        {QStringLiteral("today"), QStringLiteral("Current Date")},
    };
    return table;
}

// A value in a file path: one name, never a folder step of its own.
QString fileNamePart(const QString& value)
{
    const QString name = mura::stringBySanitizingFileNameWithReplacement(value, QStringLiteral("-"));
    // "." and ".." would act as folder steps, so they become dashes of the same length: ".." turns
    // into "--".
    if (name == u"." || name == u"..")
        return QString(name.size(), QLatin1Char('-'));
    return name;
}

// Gives the constructors of all kinds one common signature, so that make() can keep them as plain
// function pointers in one table.
template <class Kind>
std::shared_ptr<QYToken> makeKind(QString title, QString key, std::optional<QString> option)
{
    return std::make_shared<Kind>(std::move(title), std::move(key), std::move(option));
}

} // namespace

QYToken::QYToken(QString title, QString key, std::optional<QString> option)
    : m_title(std::move(title)), m_key(std::move(key)), m_option(std::move(option))
{
}

QYToken::~QYToken() = default;

// Has to list the same names as the table in make(); a new kind is added to both.
QStringList QYToken::kindNames()
{
    return {QStringLiteral("QYToken"),       QStringLiteral("QYTokenDate"),    QStringLiteral("QYTokenCurrency"),
            QStringLiteral("QYTokenAmount"), QStringLiteral("QYTokenNet"),     QStringLiteral("QYTokenTax"),
            QStringLiteral("QYTokenUID"),    QStringLiteral("QYTokenCounter"), QStringLiteral("QYTokenTags")};
}

std::shared_ptr<QYToken> QYToken::make(const QString& className, QString title, QString key,
                                       std::optional<QString> option)
{
    using Factory = std::shared_ptr<QYToken> (*)(QString, QString, std::optional<QString>);
    // Built once, on the first call, and only read afterwards.
    static const QHash<QString, Factory> kinds{
        {QStringLiteral("QYToken"), &makeKind<QYToken>},
        {QStringLiteral("QYTokenDate"), &makeKind<QYTokenDate>},
        {QStringLiteral("QYTokenCurrency"), &makeKind<QYTokenCurrency>},
        {QStringLiteral("QYTokenAmount"), &makeKind<QYTokenAmount>},
        {QStringLiteral("QYTokenNet"), &makeKind<QYTokenNet>},
        {QStringLiteral("QYTokenTax"), &makeKind<QYTokenTax>},
        {QStringLiteral("QYTokenUID"), &makeKind<QYTokenUID>},
        {QStringLiteral("QYTokenCounter"), &makeKind<QYTokenCounter>},
        {QStringLiteral("QYTokenTags"), &makeKind<QYTokenTags>},
    };
    // An unknown name finds no factory and yields a null pointer, which callers have to check
    // before use.
    const Factory factory = kinds.value(className, nullptr);
    return factory ? factory(std::move(title), std::move(key), std::move(option)) : nullptr;
}

// Each pair holds an option id and a Latin-1 format. The format is translated first and its "%@"
// filled afterwards, since the translation is looked up by the unfilled text. With a format "Short
// (%@)" and a sample written as "abc", the title becomes "Short (abc)".
QList<TokenOption> QYToken::optionsTitled(const QList<std::pair<QString, const char*>>& formats) const
{
    // Read once for the whole menu, so that all entries show the same value even where the sample
    // is the current time.
    const QVariant sample = sampleValue();
    QList<TokenOption> list;
    for (const auto& [id, format] : formats)
        list.append({id, lc(QString::fromLatin1(format))
                             .replace(QStringLiteral("%@"), stringForValue(sample, id).value_or(QString()))});
    return list;
}

// The chain is spelled out by name and does not follow the C++ bases by itself: a kind derived
// from another kind needs its own case here. QYTokenNet gives QYTokenNet, QYTokenAmount, QYToken,
// NSObject; the base kind gives QYToken, NSObject.
QStringList QYToken::classChain() const
{
    QStringList chain{className()};
    if (className() == u"QYTokenNet" || className() == u"QYTokenTax")
        chain << QStringLiteral("QYTokenAmount");
    if (className() != u"QYToken")
        chain << QStringLiteral("QYToken");
    chain << QStringLiteral("NSObject");
    return chain;
}

// The result has three outcomes that evaluate() treats differently: a failure for a key the object
// does not answer, an empty optional for a missing value, and a text. The call to stringForValue()
// is virtual, so a kind that only writes its value differently need not override this method.
Result<std::optional<QString>, TokenObject::UnknownKey> QYToken::transformedObject(const TokenObject& object) const
{
    const QString keyPath = keyPaths().value(m_key, m_key);
    auto value = object.valueForKeyPath(keyPath);
    if (!value)
        return Failure{value.error()};
    return stringForValue(*value, m_option);
}

// The base kind ignores the option. Decimal is a custom meta type and is therefore recognised by
// its type and written through its own toString().
std::optional<QString> QYToken::stringForValue(const QVariant& value, const std::optional<QString>&) const
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    return mura::toString(value);
}

// A token without a key shows its title as the value. A key that the sample record does not answer
// gives an invalid value here instead of a failure.
QVariant QYToken::sampleValue() const
{
    if (m_key.isEmpty())
        return m_title;
    return MapTokenObject(sample()).valueForKeyPath(m_key).value_or(QVariant());
}

// Entries for mapped keys stand under the target names of keyPaths(), because transformedObject()
// maps the key before it reads: a "contact" token finds its sample under zqContactTitle. The
// amounts fit together, 100.00 net and 19.00 tax making 119.00 gross.
QVariantMap QYToken::sample()
{
    const auto decimal = [](const char* text) {
        return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
    };
    QVariantList tags;
    for (const char* title : {"tag1", "tag2", "tag3"})
        tags.append(QVariantMap{{QStringLiteral("title"), QString::fromLatin1(title)}});
    return {
        {QStringLiteral("date"), QDateTime::currentDateTime()},
        {QStringLiteral("today"), QDateTime::currentDateTime()},
        {QStringLiteral("zqPaymentDate"), QDateTime::currentDateTime()},
        {QStringLiteral("zqGross"), decimal("119.00")},
        {QStringLiteral("amountNormalized"), decimal("119.00")},
        {QStringLiteral("zqReadNet"), decimal("100.00")},
        {QStringLiteral("netNormalized"), decimal("100.00")},
        {QStringLiteral("zqReadTax"), decimal("19.00")},
        {QStringLiteral("taxNormalized"), decimal("19.00")},
        {QStringLiteral("uid"), zqUUID()},
        {QStringLiteral("currencyCode"), QStringLiteral("EUR")},
        {QStringLiteral("zqTags"), tags},
        {QStringLiteral("counter"), libraryCounter()},
        {QStringLiteral("title"), lc(QStringLiteral("Title"))},
        {QStringLiteral("name"), QStringLiteral("123")},
        {QStringLiteral("notes"), lc(QStringLiteral("Notes"))},
        {QStringLiteral("zqCategoryTitle"), lc(QStringLiteral("Category"))},
        {QStringLiteral("zqContactTitle"), lc(QStringLiteral("Contact"))},
    };
}

QString QYToken::sampleString() const
{
    // Both layers are tested: the outer one fails for an unanswered key, the inner one is empty
    // for a missing value. Either way the description is shown.
    const auto text = transformedObject(MapTokenObject(sample()));
    if (text && *text)
        return **text;
    return description();
}

QString QYToken::shownTitle() const
{
    const auto given = givenTitles().constFind(m_key);
    // Both givenTitles() calls return the same static table, so the iterators may be compared. A
    // title the user changed fails the second test and is shown untranslated.
    if (given != givenTitles().constEnd() && *given == m_title)
        return lc(m_title);
    return m_title;
}

QString QYToken::description() const
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title is left
    // alone. Title "Date" with key "date" gives "<#Date key=date>".
    return QStringLiteral("<#%1 key=%2>").arg(m_title, m_key);
}

// Null when the stored form does not decode or decodes to something other than a single token, so
// the result needs a check.
std::shared_ptr<QYToken> QYToken::copy() const
{
    const QString stored = zqTabrinoDataSerialize(*this);
    auto decoded = zqTabrinoDataUnserialize(stored);
    if (!decoded)
        return nullptr;
    if (auto* token = std::get_if<std::shared_ptr<QYToken>>(&*decoded))
        return *token;
    return nullptr;
}

qint64 QYToken::libraryCounter()
{
    auto library = QYTabrinoLibrary::currentLibraryQuietly();
    SettingsSchema* settings = library ? library->settingsShare() : nullptr;
    // A library without settings counts as 0, just like no library.
    return settings ? settings->integerValue(QStringLiteral("sReferenceCounter")) : 0;
}

QString QYToken::libraryCurrency()
{
    auto library = QYTabrinoLibrary::currentLibraryQuietly();
    const QString currency = library ? library->currency() : QString();
    // An open library whose currency is empty falls back to "EUR" as well.
    return currency.isEmpty() ? QStringLiteral("EUR") : currency;
}

// Missing values and unanswered keys differ here: a missing value adds nothing and leaves the
// typed text around it, so "Rent", "-" and an absent contact give "Rent-", while an unanswered key
// drops the whole result.
std::optional<QString> QYToken::evaluate(const TokenObject& object, const TokenTemplate& tokenTemplate,
                                         bool forFilePath)
{
    QString joined;
    for (const TemplateElement& element : tokenTemplate) {
        if (const auto* text = std::get_if<QString>(&element)) {
            joined += *text;
            continue;
        }
        const auto& token = std::get<std::shared_ptr<QYToken>>(element);
        // An element can hold a null token; it is passed over as if it were not in the template.
        if (!token)
            continue;
        const auto value = token->transformedObject(object);
        if (!value) {
            // The template reads a value the object does not have: no partial text.
            const std::runtime_error failure(
                QStringLiteral("template token reads '%1', which the object does not answer")
                    .arg(value.error().key.left(200))
                    .toStdString());
            // The exception object only carries the message to the log and is not thrown. The key
            // in it is cut to 200 characters, and the caller just sees an empty result.
            MuraLog::sharedObject().logFatal(&failure, __FILE__, __func__, __LINE__, QStringLiteral("#export"));
            return std::nullopt;
        }
        // Only token values go through fileNamePart(); typed text was joined unchanged above,
        // which keeps a typed "/" working as a folder separator.
        if (*value)
            joined += forFilePath ? fileNamePart(**value) : **value;
    }
    // Runs after joining, so blanks that meet at the border of two elements are merged too. A
    // template that yields only white space ends up empty and returns nothing.
    QString text = mura::strip(mura::collapse(joined));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> QYToken::stringForObject(const TokenObject& object, const TokenTemplate& tokenTemplate)
{
    return evaluate(object, tokenTemplate, false);
}

// A stored text that does not decode gives the same empty result as a template without text; a
// caller cannot tell the two apart.
std::optional<QString> QYToken::stringForObject(const TokenObject& object, const QString& storedTemplate)
{
    const auto tokenTemplate = zqTemplateUnserialize(storedTemplate);
    return tokenTemplate ? evaluate(object, *tokenTemplate, false) : std::nullopt;
}

std::optional<QString> QYToken::filePathForObject(const TokenObject& object, const TokenTemplate& tokenTemplate)
{
    return evaluate(object, tokenTemplate, true);
}

// Decodes like the stored form of stringForObject(), then evaluates with the file name treatment
// switched on.
std::optional<QString> QYToken::filePathForObject(const TokenObject& object, const QString& storedTemplate)
{
    const auto tokenTemplate = zqTemplateUnserialize(storedTemplate);
    return tokenTemplate ? evaluate(object, *tokenTemplate, true) : std::nullopt;
}
