#pragma once

#include "export/token/TokenTemplate.h"

#include <QString>

#include <optional>
#include <variant>

// The stored text of templates (in the library's settings, on the clipboard while tokens are
// copied): the keyed archive of the template list, or of one token, in base64 without line breaks
// and without "=". Tokens are archived under the class names of their kinds with the fields
// "title", "key" and "option".
using StoredTemplateValue = std::variant<TokenTemplate, std::shared_ptr<QYToken>>;

QString zqTabrinoDataSerialize(const TokenTemplate& tokenTemplate);
QString zqTabrinoDataSerialize(const QYToken& token);
// The decoded root: a template or a single token; nothing for no text, damaged base64 (silently)
// or a damaged archive, or one that names a class a template cannot hold (logged). The form older
// libraries were written with (base64 of a JSON list) is read as well.
std::optional<StoredTemplateValue> zqTabrinoDataUnserialize(const QString& text);
// The same where the root must be a template list.
std::optional<TokenTemplate> zqTemplateUnserialize(const QString& text);
// A template stored in the earlier form, in the keyed-archive form; nothing when the text is in
// the keyed-archive form already or is no template at all.
std::optional<QString> zqTemplateInCurrentForm(const QString& text);
