#include "kit/Localize.h"

#include "kit/ViewBindings.h"

#include "foundation/Localization.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

std::optional<QString> localizedString(const QString& key)
{
    return Localization::lookup(key);
}

QString localize(const QString& text)
{
    if (text.isEmpty())
        return text;
    if (const auto translation = localizedString(text))
        return QString(*translation).replace(QStringLiteral("..."), QString(QChar(0x2026)));
    return text;
}

QString zqLocalized(const QString& key)
{
    return localizedString(key).value_or(key);
}

QString zqLocalized(const QString& key, const QVariantList& arguments)
{
    QString text = zqLocalized(key);
    const QLocale locale;
    for (const auto& argument : arguments) {
        switch (argument.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong: text = text.arg(locale.toString(argument.toLongLong())); break;
        case QMetaType::UInt:
        case QMetaType::ULongLong: text = text.arg(locale.toString(argument.toULongLong())); break;
        case QMetaType::Double:
        case QMetaType::Float: text = text.arg(locale.toString(argument.toDouble())); break;
        default: text = text.arg(argument.toString());
        }
    }
    return text;
}

QString zqLocalized(const QString& key, const QString& fallback)
{
    const auto translation = localizedString(key);
    return translation && *translation != key ? *translation : fallback;
}

namespace {

void localizeToolTip(QWidget* widget)
{
    widget->setToolTip(localize(widget->toolTip()));
}

// A label or line edit: an identifier with a translation keys the text shown; otherwise the text
// itself is translated.
QString localizedFieldText(const QObject* field, const QString& text)
{
    const QString identifier = field->property(kIdentifierProperty).toString();
    if (!identifier.isEmpty()) {
        const QString translated = localize(identifier);
        if (translated != identifier)
            return translated;
    }
    return localize(text);
}

void localizeChildren(QWidget* widget)
{
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            localize(child);
}

void localizeMenu(QMenu* menu)
{
    menu->setTitle(localize(menu->title()));
    for (QAction* action : menu->actions())
        localize(action);
}

void localizeButton(QAbstractButton* button)
{
    QMenu* menu = nullptr;
    if (auto* push = qobject_cast<QPushButton*>(button))
        menu = push->menu();
    else if (auto* tool = qobject_cast<QToolButton*>(button))
        menu = tool->menu();
    if (menu)
        localizeMenu(menu);
    const auto* tool = qobject_cast<QToolButton*>(button);
    const bool imageOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
    if (!imageOnly)
        button->setText(localize(button->text()));
    localizeToolTip(button);
}

void localizeItemView(QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString translated = localize(title);
        if (translated != title)
            model->setHeaderData(column, Qt::Horizontal, translated, Qt::DisplayRole);
    }
}

void localizeToolBar(QToolBar* toolBar)
{
    for (QAction* action : toolBar->actions()) {
        if (QWidget* view = toolBar->widgetForAction(action); view && qobject_cast<QWidgetAction*>(action))
            localize(view);
        localize(action);
    }
}

} // namespace

void localize(QAction* action)
{
    if (!action)
        return;
    // The tool tip follows the text (as Qt shortens it: without mnemonic and "...") unless it was set apart from it.
    const QString derivedToolTip =
        QString(action->text()).remove(QStringLiteral("...")).remove(QLatin1Char('&')).trimmed();
    const bool ownToolTip = action->toolTip() != derivedToolTip;
    const QString ownToolTipText = action->toolTip();
    action->setText(localize(action->text()));
    if (ownToolTip)
        action->setToolTip(localize(ownToolTipText));
    if (QMenu* submenu = action->menu())
        localizeMenu(submenu);
}

void localize(QObject* object)
{
    if (!object)
        return;
    if (auto* action = qobject_cast<QAction*>(object))
        return localize(action);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    if (auto* menu = qobject_cast<QMenu*>(widget))
        return localizeMenu(menu);
    if (auto* menuBar = qobject_cast<QMenuBar*>(widget)) {
        for (QAction* action : menuBar->actions())
            localize(action);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return localizeButton(button);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        localizeItemView(view);
        return; // the cells are the model's, not views to visit
    }
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        field->setPlaceholderText(localize(field->placeholderText()));
        localizeToolTip(field);
        field->setText(localizedFieldText(field, field->text()));
        localizeBindings(field);
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        localizeToolTip(label);
        label->setText(localizedFieldText(label, label->text()));
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(localize(box->title()));
        localizeToolTip(box);
        localizeChildren(box);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A pop-up: its items are translated once, as the items of its menu.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, localize(combo->itemText(i)));
        localizeToolTip(combo);
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, localize(tabs->tabText(i)));
        localizeToolTip(tabs);
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, localize(tabs->tabText(i)));
            localize(tabs->widget(i));
        }
        localizeToolTip(tabs);
        return;
    }
    if (auto* toolBar = qobject_cast<QToolBar*>(widget)) {
        localizeToolBar(toolBar);
        return;
    }
    localizeToolTip(widget);
    localizeChildren(widget);
}
