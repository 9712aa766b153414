#include "library/LibraryTemplates.h"

#include "model/AttributeKeys.h"
#include "model/SettingsSchema.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/Localization.h"

#include <QByteArray>
#include <QLocale>

std::shared_ptr<LibraryTemplates> libraryTemplates()
{
    if (auto registered = ServiceSlot<LibraryTemplates>::get())
        return registered;
    static const auto builtIn = std::make_shared<BuiltInLibraryTemplates>();
    return builtIn;
}

int rewriteStoredTemplates(SettingsSchema& settings)
{
    const std::shared_ptr<LibraryTemplates> templates = libraryTemplates();
    int rewritten = 0;
    for (const QString& key :
         {attr::sTemplateReference, attr::sTemplateExport, attr::sTemplatePDFTopLeft, attr::sTemplatePDFTopRight,
          attr::sTemplatePDFBottomLeft, attr::sTemplatePDFBottomRight, attr::sTemplateBankReason}) {
        const QString text = settings.stringValue(key);
        if (text.isEmpty())
            continue;
        if (const std::optional<QString> current = templates->storedTemplateInCurrentForm(text)) {
            settings.setValue(key, *current);
            ++rewritten;
        }
    }
    return rewritten;
}

QVariantMap BuiltInLibraryTemplates::token(const QString& tokenClass, const QString& title, const QString& key,
                                           const QVariant& option)
{
    QVariantMap result{
        {QStringLiteral("token"), tokenClass}, {QStringLiteral("title"), title}, {QStringLiteral("key"), key}};
    if (option.isValid())
        result.insert(QStringLiteral("option"), option);
    return result;
}

QString BuiltInLibraryTemplates::serialize(const QVariantList& tokenTemplate)
{
    const QByteArray json = jsonData(tokenTemplate);
    return QString::fromLatin1(json.toBase64(QByteArray::OmitTrailingEquals));
}

std::optional<QVariantList> BuiltInLibraryTemplates::unserialize(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const JsonResult<QVariant> value = parseJson(*decoded, 8);
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value->toList();
}

QString BuiltInLibraryTemplates::defaultTemplate(DefaultTemplate kind)
{
    const QString tokenClass = QStringLiteral("QYToken");
    const auto title = [&] { return token(tokenClass, lc(QStringLiteral("Title")), QStringLiteral("title")); };
    switch (kind) {
    case DefaultTemplate::Reference:
        return serialize(
            {token(QStringLiteral("QYTokenCounter"), lc(QStringLiteral("Counter")), QStringLiteral("counter"))});
    case DefaultTemplate::Export:
        return serialize(
            {token(tokenClass, lc(QStringLiteral("Category")), QStringLiteral("category")), QStringLiteral("/"),
             token(QStringLiteral("QYTokenDate"), lc(QStringLiteral("Date")), QStringLiteral("date"),
                   QStringLiteral("iso")),
             QStringLiteral("-"), token(tokenClass, lc(QStringLiteral("Contact")), QStringLiteral("contact")),
             QStringLiteral("-"),
             token(QStringLiteral("QYTokenUID"), lc(QStringLiteral("Unique ID")), QStringLiteral("uid"),
                   QStringLiteral("short"))});
    case DefaultTemplate::PDFTopRight:
        return serialize({token(QStringLiteral("QYTokenDate"), lc(QStringLiteral("Date")), QStringLiteral("date"),
                                QStringLiteral("iso"))});
    case DefaultTemplate::PDFBottomRight:
        return serialize(
            {token(QStringLiteral("QYTokenAmount"), lc(QStringLiteral("Amount")), QStringLiteral("gross"))});
    case DefaultTemplate::BankReason:
    case DefaultTemplate::PDFBottomLeft: return serialize({title()});
    case DefaultTemplate::PDFTopLeft:
        return serialize({token(tokenClass, lc(QStringLiteral("Reference")), QStringLiteral("name"))});
    }
    return {};
}

namespace {

QString tokenText(const QVariantMap& token, const QVariantMap& object)
{
    const QString key = token.value(QStringLiteral("key")).toString();
    const QVariant value = object.value(key);
    if (!value.isValid() || value.isNull())
        return {};
    const QString tokenClass = token.value(QStringLiteral("token")).toString();
    const QVariant option = token.value(QStringLiteral("option"));
    if (tokenClass == u"QYTokenCounter") {
        const qint64 number = value.toLongLong();
        bool ok = false;
        const int digits = option.toInt(&ok);
        if (ok && digits >= 2 && digits <= 10)
            return QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
        return QString::number(number);
    }
    if (tokenClass == u"QYTokenDate" && value.canConvert<QDateTime>()) {
        const QDateTime date = value.toDateTime().toLocalTime();
        if (option.toString() == u"iso")
            return date.toString(QStringLiteral("yyyy-MM-dd"));
        return QLocale().toString(date.date(), QLocale::ShortFormat);
    }
    return value.toString();
}

} // namespace

std::optional<QString> BuiltInLibraryTemplates::stringForObject(const QVariantMap& object, const QString& templateText)
{
    const std::optional<QVariantList> parts = unserialize(templateText);
    if (!parts)
        return std::nullopt;
    QString text;
    for (const QVariant& part : *parts) {
        if (part.typeId() == QMetaType::QVariantMap)
            text += tokenText(part.toMap(), object);
        else
            text += part.toString();
    }
    text = text.simplified();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
