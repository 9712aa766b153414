#pragma once

#include "foundation/ServiceSlot.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class SettingsSchema;

// What the library needs of the export layer's token templates: the default templates a new
// library starts with, and the evaluation of a stored template (reference numbers). The export
// layer registers its own implementation; until then a built-in one with the same tokens serves.
class LibraryTemplates
{
public:
    enum class DefaultTemplate {
        Reference,
        Export,
        PDFTopRight,
        PDFBottomRight,
        BankReason,
        PDFTopLeft,
        PDFBottomLeft
    };

    virtual ~LibraryTemplates() = default;

    // The default template of that kind in its stored text form.
    virtual QString defaultTemplate(DefaultTemplate kind) = 0;
    // The stored template evaluated against the object (each token reads its key), parts joined,
    // white-space runs collapsed and the ends trimmed; nothing when the text cannot be decoded or
    // the result is empty.
    virtual std::optional<QString> stringForObject(const QVariantMap& object, const QString& templateText) = 0;
    // A template stored in an earlier form, in the current one; nothing when the text is current
    // already (or no template), and always nothing where the built-in form is the current one.
    virtual std::optional<QString> storedTemplateInCurrentForm(const QString& /*templateText*/) { return std::nullopt; }
};

// The registered templates (ServiceSlot), else the built-in ones.
std::shared_ptr<LibraryTemplates> libraryTemplates();

// The seven templates of the shared settings record brought into the current stored form where they
// are in an earlier one; the other attributes stay as they are. How many were rewritten.
int rewriteStoredTemplates(SettingsSchema& settings);

// The built-in form: a base64 text (no line breaks, no "=" padding) of a compact JSON array whose
// elements are literal texts or token objects {"token": class, "title": ..., "key": ..., "option": ...}.
// Counter tokens pad to `option` digits (2 to 10), date tokens with option "iso" write yyyy-MM-dd.
class BuiltInLibraryTemplates : public LibraryTemplates
{
public:
    QString defaultTemplate(DefaultTemplate kind) override;
    std::optional<QString> stringForObject(const QVariantMap& object, const QString& templateText) override;

    static QVariantMap token(const QString& tokenClass, const QString& title, const QString& key,
                             const QVariant& option = {});
    static QString serialize(const QVariantList& tokenTemplate);
    static std::optional<QVariantList> unserialize(const QString& text);
};
