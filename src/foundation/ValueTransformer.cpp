#include "foundation/ValueTransformer.h"

#include "foundation/QYAmountDefaultCurrencyTransformer.h"
#include "foundation/QYAmountMagicTransformer.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYDecimalTransformer.h"
#include "foundation/QYExchangeTransformer.h"
#include "foundation/QYIBANTransformer.h"
#include "foundation/QYIntegerNumberTransformer.h"
#include "foundation/QYLongDateTransformer.h"
#include "foundation/QYNOTransformer.h"
#include "foundation/QYPercentTransformer.h"
#include "foundation/QYRelativeDateTransformer.h"
#include "foundation/QYShortDateTransformer.h"
#include "foundation/QYStringTransformer.h"
#include "foundation/QYUppercaseTransformer.h"
#include "foundation/QYYESTransformer.h"

#include <QHash>

#include <mutex>

namespace {

template <class T>
std::pair<QString, ValueTransformer::Factory> entry(const char* name)
{
    return {QString::fromLatin1(name), [] { return std::make_unique<T>(); }};
}

struct Registry
{
    std::mutex mutex;
    QHash<QString, ValueTransformer::Factory> factories;

    Registry()
    {
        // Registered here rather than by each class, so that a static link keeps them all.
        for (auto&& [name, factory] : {
                 entry<QYRelativeDateTransformer>("QYRelativeDateTransformer"),
                 entry<QYShortDateTransformer>("QYShortDateTransformer"),
                 entry<QYLongDateTransformer>("QYLongDateTransformer"),
                 entry<QYDecimalTransformer>("QYDecimalTransformer"),
                 entry<QYExchangeTransformer>("QYExchangeTransformer"),
                 entry<QYAmountTransformer>("QYAmountTransformer"),
                 entry<QYAmountMagicTransformer>("QYAmountMagicTransformer"),
                 entry<QYAmountDefaultCurrencyTransformer>("QYAmountDefaultCurrencyTransformer"),
                 entry<QYPercentTransformer>("QYPercentTransformer"),
                 entry<QYIBANTransformer>("QYIBANTransformer"),
                 entry<QYUppercaseTransformer>("QYUppercaseTransformer"),
                 entry<QYStringTransformer>("QYStringTransformer"),
                 entry<QYIntegerNumberTransformer>("QYIntegerNumberTransformer"),
                 entry<QYYESTransformer>("QYYESTransformer"),
                 entry<QYNOTransformer>("QYNOTransformer"),
             })
            factories.insert(name, factory);
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

QVariant ValueTransformer::reverseTransformedValue(const QVariant&) const
{
    return {};
}

void ValueTransformer::registerTransformer(const QString& name, Factory factory)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.insert(name, std::move(factory));
}

std::unique_ptr<ValueTransformer> ValueTransformer::transformerForName(const QString& name)
{
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        factory = r.factories.value(name);
    }
    return factory ? factory() : nullptr;
}

QStringList ValueTransformer::registeredNames()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    QStringList names = r.factories.keys();
    names.sort();
    return names;
}
