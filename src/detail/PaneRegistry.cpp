#include "detail/PaneRegistry.h"

#include "detail/QYInfoCategory.h"
#include "detail/QYInfoContact.h"
#include "detail/QYInfoDate.h"
#include "detail/QYInfoDebug.h"
#include "detail/QYInfoGross.h"
#include "detail/QYInfoID.h"
#include "detail/QYInfoInOutDoc.h"
#include "detail/QYInfoNotes.h"
#include "detail/QYInfoPayment.h"
#include "detail/QYInfoReference.h"
#include "detail/QYInfoTags.h"
#include "detail/QYInfoTaxValues.h"
#include "detail/QYInfoTitle.h"

#include <QHash>

#include <mutex>

namespace {

struct Table
{
    std::mutex lock;
    QHash<QString, PaneRegistry::Factory> factories;
};

template <class Pane>
void add(QHash<QString, PaneRegistry::Factory>& factories, const char* name)
{
    factories.insert(QString::fromLatin1(name), [] { return std::unique_ptr<PropertyPane>(new Pane); });
}

Table& table()
{
    static Table* instance = [] {
        auto* t = new Table;
        add<QYInfoInOutDoc>(t->factories, "QYInfoInOutDoc");
        add<QYInfoReference>(t->factories, "QYInfoReference");
        add<QYInfoID>(t->factories, "QYInfoID");
        add<QYInfoTitle>(t->factories, "QYInfoTitle");
        add<QYInfoDate>(t->factories, "QYInfoDate");
        add<QYInfoGross>(t->factories, "QYInfoGross");
        add<QYInfoTaxValues>(t->factories, "QYInfoTaxValues");
        add<QYInfoContact>(t->factories, "QYInfoContact");
        add<QYInfoCategory>(t->factories, "QYInfoCategory");
        add<QYInfoTags>(t->factories, "QYInfoTags");
        add<QYInfoNotes>(t->factories, "QYInfoNotes");
        add<QYInfoPayment>(t->factories, "QYInfoPayment");
        add<QYInfoDebug>(t->factories, "QYInfoDebug");
        return t;
    }();
    return *instance;
}

} // namespace

void PaneRegistry::registerPane(const QString& name, Factory factory)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    t.factories.insert(name, std::move(factory));
}

std::unique_ptr<PropertyPane> PaneRegistry::make(const QString& name)
{
    Factory factory;
    {
        Table& t = table();
        std::lock_guard guard(t.lock);
        factory = t.factories.value(name);
    }
    return factory ? factory() : nullptr;
}

QStringList PaneRegistry::names()
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    QStringList result = t.factories.keys();
    result.sort();
    return result;
}
