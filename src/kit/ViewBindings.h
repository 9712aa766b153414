#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QWidget;

// The option names of a binding whose string values are texts of the interface.
namespace BindingOption {
inline const QString DisplayName = QStringLiteral("NSDisplayName");
inline const QString DisplayPattern = QStringLiteral("NSDisplayPattern");
inline const QString MultipleValuesPlaceholder = QStringLiteral("NSMultipleValuesPlaceholder");
inline const QString NoSelectionPlaceholder = QStringLiteral("NSNoSelectionPlaceholder");
inline const QString NotApplicablePlaceholder = QStringLiteral("NSNotApplicablePlaceholder");
inline const QString NullPlaceholder = QStringLiteral("NSNullPlaceholder");
// The translated ones, in the order they are translated.
const QStringList& textOptions();
} // namespace BindingOption

// What a binding of a control joins: the observed object, the key path and the options.
struct BindingInfo
{
    QPointer<QObject> observed;
    QString keyPath;
    QVariantMap options;
};

// The bindings a control exposes, by name ("value", "enabled", ...). A line edit bound with a null
// placeholder shows it as its placeholder text while it has no value.
namespace ViewBindings {
void bind(QWidget* view, const QString& binding, QObject* observed, const QString& keyPath,
          const QVariantMap& options = {});
void unbind(QWidget* view, const QString& binding);
QStringList exposedBindings(const QWidget* view);
std::optional<BindingInfo> infoForBinding(const QWidget* view, const QString& binding);
} // namespace ViewBindings

// Translates the texts given through the options of the view's bindings: each binding with an
// observed object whose text options hold a string is bound again to the same object and key path
// with the translated options; the others stay bound as they are.
void localizeBindings(QWidget* view);
