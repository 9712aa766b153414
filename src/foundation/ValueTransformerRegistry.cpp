#include "foundation/ValueTransformerRegistry.h"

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
std::pair<QString, ValueTransformerRegistry::Factory> entry(const char* name)
{
    return {QString::fromLatin1(name), [] { return std::make_unique<T>(); }};
}

struct Table
{
    std::mutex mutex;
    QHash<QString, ValueTransformerRegistry::Factory> factories;

    // The one list of the built-in transformers: a static link keeps every class named here.
    Table()
    {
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

Table& table()
{
    static Table instance;
    return instance;
}

} // namespace

void ValueTransformerRegistry::registerTransformer(const QString& name, Factory factory)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.factories.insert(name, std::move(factory));
}

std::unique_ptr<ValueTransformer> ValueTransformerRegistry::transformerForName(const QString& name)
{
    Factory factory;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        factory = t.factories.value(name);
    }
    return factory ? factory() : nullptr;
}

QStringList ValueTransformerRegistry::registeredNames()
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    QStringList names = t.factories.keys();
    names.sort();
    return names;
}
