#include "kit/KitApplication.h"

#include "kit/CGImageRefToNSImageTransformer.h"
#include "kit/CurrentEvent.h"
#include "kit/Localize.h"

#include "foundation/ModifierKeys.h"
#include "foundation/ServiceSlot.h"
#include "foundation/ValueTransformerRegistry.h"

#include <QDynamicPropertyChangeEvent>

namespace {

class CurrentEventModifiers : public ModifierKeyProvider
{
public:
    std::optional<Qt::KeyboardModifiers> currentEventModifiers() const override
    {
        const auto current = CurrentEvent::modifiers();
        if (!current)
            return std::nullopt;
        return current->keys;
    }
};

} // namespace

void registerKitValueTransformers()
{
    ValueTransformerRegistry::registerTransformer(QStringLiteral("CGImageRefToNSImageTransformer"),
                                                  [] { return std::make_unique<CGImageRefToNSImageTransformer>(); });
}

KitApplication::KitApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    m_previousProvider = ServiceSlot<ModifierKeyProvider>::set(std::make_shared<CurrentEventModifiers>());
    registerKitValueTransformers();
}

KitApplication::~KitApplication()
{
    ServiceSlot<ModifierKeyProvider>::set(std::move(m_previousProvider));
}

bool KitApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kLocalizeNameProperty)
        localize(receiver);
    CurrentEvent::Scope scope(event);
    return QApplication::notify(receiver, event);
}
