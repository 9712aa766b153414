#pragma once

#include "export/token/QYToken.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QMimeData;

// What the template fields show of a token and offer for it: the text in an editing field, the
// option menu, and the clipboard form of copied elements.
namespace TokenOptions {

// The clipboard and drag type of template elements: their stored text, nothing else.
inline const QString kMimeType = QStringLiteral("QYTokenInfo");

// Whether the token offers options at all.
bool hasMenu(const QYToken& token);
// The entries of the token's option menu; none when it has fewer than two options.
QList<TokenOption> menuEntries(const QYToken& token);
// Whether the entry shows as chosen: only the token's own option (none while it has no option).
bool isChecked(const QYToken& token, const TokenOption& entry);
// The text in an editing field: the title, followed by the chosen option's title in brackets
// unless that option is the first one.
QString displayString(const QYToken& token);

// The elements as the clipboard holds them.
QMimeData* mimeData(const TokenTemplate& elements);
// The elements of a clipboard or a drop; nothing without the type above.
std::optional<TokenTemplate> elements(const QMimeData& data);

} // namespace TokenOptions
