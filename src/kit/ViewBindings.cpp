/*
 * Stores a widget's bindings as one map in a dynamic property of that widget, and shows the null
 * placeholder of a bound line edit. bind and unbind read the map, change their copy and write it
 * back. No value passes between the observed object and the widget here. localizeBindings uses the
 * same calls, so a translated placeholder reaches the field by way of bind.
 */
#include "kit/ViewBindings.h"

#include "kit/Localize.h"

#include <QLineEdit>
#include <QMap>
#include <QWidget>

using Bindings = QMap<QString, BindingInfo>;
Q_DECLARE_METATYPE(Bindings)

namespace {

// Kept on the widget itself, so that the bindings go with it.
constexpr const char* kBindingsProperty = "_kitBindings";

Bindings bindingsOf(const QWidget* view)
{
    // A widget without the property yields an invalid variant, and that an empty map.
    return view->property(kBindingsProperty).value<Bindings>();
}

void show(QWidget* view, const QString& binding, const BindingInfo& info)
{
    if (binding != u"value")
        return;
    if (auto* field = qobject_cast<QLineEdit*>(view)) {
        const QVariant placeholder = info.options.value(BindingOption::NullPlaceholder);
        // A missing option is an invalid variant, so the field keeps the placeholder text it had.
        if (placeholder.typeId() == QMetaType::QString)
            field->setPlaceholderText(placeholder.toString());
    }
}

} // namespace

const QStringList& BindingOption::textOptions()
{
    static const QStringList options{
        DisplayName,    DisplayPattern, MultipleValuesPlaceholder, NoSelectionPlaceholder, NotApplicablePlaceholder,
        NullPlaceholder};
    return options;
}

void ViewBindings::bind(QWidget* view, const QString& binding, QObject* observed, const QString& keyPath,
                        const QVariantMap& options)
{
    if (!view)
        return;
    Bindings bindings = bindingsOf(view);
    const BindingInfo info{observed, keyPath, options};
    // A second bind under the same name replaces the first.
    bindings.insert(binding, info);
    view->setProperty(kBindingsProperty, QVariant::fromValue(bindings));
    show(view, binding, info);
}

void ViewBindings::unbind(QWidget* view, const QString& binding)
{
    if (!view)
        return;
    Bindings bindings = bindingsOf(view);
    if (bindings.remove(binding))
        view->setProperty(kBindingsProperty, QVariant::fromValue(bindings));
}

QStringList ViewBindings::exposedBindings(const QWidget* view)
{
    return view ? bindingsOf(view).keys() : QStringList();
}

std::optional<BindingInfo> ViewBindings::infoForBinding(const QWidget* view, const QString& binding)
{
    if (!view)
        return std::nullopt;
    const Bindings bindings = bindingsOf(view);
    const auto it = bindings.constFind(binding);
    if (it == bindings.constEnd())
        return std::nullopt;
    return *it;
}

// Calling this twice hands the already translated texts to localize again.
void localizeBindings(QWidget* view)
{
    // The names are a list of their own, so binding again inside the loop does not disturb it.
    for (const QString& binding : ViewBindings::exposedBindings(view)) {
        const auto info = ViewBindings::infoForBinding(view, binding);
        // The observed pointer reads null once its object is destroyed; such a binding is passed
        // over.
        if (!info || !info->observed || info->keyPath.isEmpty())
            continue;
        QVariantMap options = info->options;
        bool translated = false;
        for (const QString& option : BindingOption::textOptions()) {
            const QVariant value = options.value(option);
            if (value.typeId() != QMetaType::QString)
                continue;
            options.insert(option, localize(value.toString()));
            translated = true;
        }
        if (!translated)
            continue;
        QObject* observed = info->observed;
        ViewBindings::unbind(view, binding);
        ViewBindings::bind(view, binding, observed, info->keyPath, options);
    }
}
