#pragma once

#include "export/token/TokenObject.h"
#include "export/token/TokenTemplate.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// One entry of a token's option menu: the id stored in the token and the menu's title.
struct TokenOption
{
    QString id;
    QString title;
    bool operator==(const TokenOption&) const = default;
};

// A token of a template: one value of the evaluated object (named by `key`), written as the
// token's kind and `option` say. The base kind writes the value's own text; the kinds below
// override how values are written, what options they offer and what they show as sample.
class QYToken
{
public:
    QYToken(QString title, QString key, std::optional<QString> option = std::nullopt);
    virtual ~QYToken();

    // A token of the kind archived under `className`; nothing for a name that is no token kind.
    static std::shared_ptr<QYToken> make(const QString& className, QString title, QString key,
                                         std::optional<QString> option = std::nullopt);
    // The class names of the kinds, the base first.
    static QStringList kindNames();

    // The kind's archived class name and its chain of bases.
    virtual QString className() const { return QStringLiteral("QYToken"); }
    QStringList classChain() const;

    QString title() const { return m_title; }
    // The title as the user reads it: the title the program gives tokens of the key, stored in
    // English, in the user's language; any other title as stored. The stored title stays as it is.
    QString shownTitle() const;
    QString key() const { return m_key; }
    std::optional<QString> option() const { return m_option; }
    void setTitle(const QString& title) { m_title = title; }
    void setKey(const QString& key) { m_key = key; }
    void setOption(const std::optional<QString>& option) { m_option = option; }

    // The token's text for the object; nothing when the value is missing. Fails when the object
    // does not answer the token's key.
    virtual Result<std::optional<QString>, TokenObject::UnknownKey> transformedObject(const TokenObject& object) const;
    // The kind's text for a value: the base kind writes a text unchanged and any other value in
    // its plain form; nothing for no value.
    virtual std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const;
    // The option menu's entries, the default first; none for kinds without options.
    virtual QList<TokenOption> options() const { return {}; }
    // The value that option titles and the sample line are written with.
    virtual QVariant sampleValue() const;

    // The record that stands for a document while templates are edited (made anew at each call).
    static QVariantMap sample();
    // The token's text for the sample record, else its description.
    QString sampleString() const;
    QString description() const;
    // A copy through the stored form: same kind, title, key and option.
    std::shared_ptr<QYToken> copy() const;

    // The template evaluated for the object: elements joined, runs of white space made one blank,
    // the ends trimmed; nothing when that leaves no text, when the stored text does not decode,
    // or when a token's key is not answered (logged).
    static std::optional<QString> stringForObject(const TokenObject& object, const TokenTemplate& tokenTemplate);
    static std::optional<QString> stringForObject(const TokenObject& object, const QString& storedTemplate);
    // The same as a file path below a folder of the caller's: each token's text is made safe for
    // one file name, while a "/" typed in the template separates folders.
    static std::optional<QString> filePathForObject(const TokenObject& object, const TokenTemplate& tokenTemplate);
    static std::optional<QString> filePathForObject(const TokenObject& object, const QString& storedTemplate);

protected:
    // Option entries whose titles are the localised formats filled with the sample written with
    // each option.
    QList<TokenOption> optionsTitled(const QList<std::pair<QString, const char*>>& formats) const;
    // The reference counter and the currency of the open library (0 and "EUR" without one).
    static qint64 libraryCounter();
    static QString libraryCurrency();

private:
    static std::optional<QString> evaluate(const TokenObject& object, const TokenTemplate& tokenTemplate,
                                           bool forFilePath);

    QString m_title;
    QString m_key;
    std::optional<QString> m_option;
};
