#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class QAction;
class QObject;
class QWidget;

// Texts of the interface are keys of the program's string table (Localization); windows, views,
// menus and toolbars translate themselves when they are loaded.

// The translation of `key`, or nothing when the table has none (a translation that equals its key
// is still a translation).
std::optional<QString> localizedString(const QString& key);
// The text to show for `text`: its translation with every "..." made "…", or `text` unchanged when
// it has no translation (an untranslated key keeps its "..."). The empty text is not looked up.
QString localize(const QString& text);

// The translation of `key`, or the key itself; no ellipsis rule.
QString zqLocalized(const QString& key);
// The translation used as a format: "%1", "%2", ... filled with the arguments, numbers in the
// user's locale.
QString zqLocalized(const QString& key, const QVariantList& arguments);
// The translation, or `fallback` when there is none or it is the key itself.
QString zqLocalized(const QString& key, const QString& fallback);

// Translates the texts of a widget, menu or action and passes on to what it holds: tool tips,
// button titles (not of buttons that show only an image), labels and line edits (placeholder;
// the text keyed by the "identifier" property when that key has a translation, else the text
// itself), group box titles, item-view column headers, combo box items, tab labels, toolbar
// actions, menus and their items. Widgets without an entry of their own translate their tool tip
// and their child widgets.
void localize(QObject* object);
void localize(QAction* action);

// The property a .ui file sets on any widget or menu to have it translated at once
// (KitApplication watches for it). Setting it twice translates twice.
inline constexpr const char* kLocalizeNameProperty = "localizeName";
// The property that keys the long text of a label or line edit.
inline constexpr const char* kIdentifierProperty = "identifier";
