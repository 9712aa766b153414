#include "window/TreeInputReader.h"

#include "model/AttributeKeys.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/SyncServices.h"
#include "store/ManagedObjectContext.h"
#include "window/PeriodPredicates.h"
#include "window/TreeCommands.h"

namespace {

bool flag(const ManagedObject* settings, const char* key, bool fallback)
{
    return TreeCommands::settingFlag(settings, key, fallback);
}

QList<QYTreeFactory::Record> records(ManagedObjectContext& context, const QString& entity, bool showArchived)
{
    QList<QYTreeFactory::Record> list;
    for (ManagedObject* object : context.zqFetch(entity, QYTreeFactory::groupFilter(showArchived)))
        list.append({object->value(attr::uid).toString(), object->value(attr::title).toString(),
                     object->value(attr::notes).toString(), object->value(attr::archived).toBool()});
    return list;
}

// The journal shows the financial years that hold documents. Rather than every document's date,
// the first date of each such year is fetched, one record a year, seeking from year to year in
// date order: a handful of indexed reads instead of a fetch of the whole library.
QList<QDateTime> oneDatePerFinancialYear(ManagedObjectContext& context, const JournalTree::Settings& settings)
{
    const int month =
        settings.financialYearMonth >= 1 && settings.financialYearMonth <= 12 ? settings.financialYearMonth : 1;
    const int day = settings.financialYearDay >= 1 && settings.financialYearDay <= 31 ? settings.financialYearDay : 1;
    const QString key = period::dateKey(settings.paymentDateSignificant);
    const PredicatePtr dated = JournalTree::datedPredicate(settings.paymentDateSignificant);
    QList<QDateTime> dates;
    std::optional<QDateTime> from;
    for (;;) {
        FetchRequest first(
            QStringLiteral("DocumentSchema"),
            from ? Predicate::andPredicate({dated, Predicate::parse(QStringLiteral("%K >= %@"), {key, *from})})
                 : dated);
        first.sortDescriptors = {SortDescriptor(key)};
        first.fetchLimit = 1;
        const QList<ManagedObject*> found = context.zqFetchRequest(first);
        const QDateTime date = found.isEmpty() ? QDateTime() : found.first()->value(key).toDateTime();
        if (!date.isValid())
            break;
        dates.append(date);
        const std::optional<QDateTime> next =
            period::dateWithYear(JournalTree::financialYear(date, day, month) + 1, month, day);
        if (!next)
            break;
        from = *next > date ? *next : date.addMSecs(1); // always onwards
    }
    return dates;
}

} // namespace

QYTreeFactory::TreeInput readTreeInput(ManagedObjectContext& context, const QDateTime& now, bool showUnconfirmed,
                                       const QHash<int, QStringList>& periodNames)
{
    QYTreeFactory::TreeInput input;
    input.now = now;
    input.showUnconfirmed = showUnconfirmed;
    input.periodNames = periodNames;
    const QList<ManagedObject*> found = context.zqFetch(
        QStringLiteral("SettingsSchema"),
        Predicate::parse(QStringLiteral("uid = %@"), {QString::fromUtf16(SettingsSchema::kSingletonUid)}));
    const ManagedObject* settings = found.value(0);
    input.showPayment = flag(settings, "sShowPayment", false);
    input.showContact = flag(settings, "sShowContact", true);
    input.showCategory = flag(settings, "sShowCategory", true);
    input.showTag = flag(settings, "sShowTag", true);
    // The per-device switch: on leaves archived records out, off lists them dimmed.
    const bool showArchived =
        flag(BaseSchema::zqGetRecordForce<LocalSchema>(&context, currentDeviceId()), "lShowArchived", false);
    if (const auto* s = dynamic_cast<const SettingsSchema*>(settings)) {
        input.journal.grouping = s->zqJournal();
        input.journal.financialYearDay = s->zqFinancialYearDay();
        input.journal.financialYearMonth = s->zqFinancialYearMonth();
        input.importDateRecent = s->value(attr::sImportDateRecent).toDouble();
    }
    input.journal.paymentDateSignificant = flag(settings, "sPaymentDateSignificant", false);

    input.contacts = records(context, QStringLiteral("ContactSchema"), showArchived);
    input.categories = records(context, QStringLiteral("CategorySchema"), showArchived);
    input.tags = records(context, QStringLiteral("TagSchema"), showArchived);

    input.journalDates = oneDatePerFinancialYear(context, input.journal);
    input.noDateCount = context.zqCount(QStringLiteral("DocumentSchema"),
                                        JournalTree::noDatePredicate(input.journal.paymentDateSignificant));

    FetchRequest newest(QStringLiteral("DocumentSchema"), QYTreeFactory::liveFilter());
    newest.sortDescriptors = {SortDescriptor(attr::importGroupDate, false)};
    newest.fetchLimit = 1;
    const QList<ManagedObject*> last = context.zqFetchRequest(newest);
    if (!last.isEmpty()) {
        const QDateTime created = last.first()->value(attr::dateCreated).toDateTime();
        if (created.isValid())
            input.newestImportCreated = created;
        if (const QDateTime group = last.first()->value(attr::importGroupDate).toDateTime(); group.isValid())
            input.newestImportGroup = group;
    }
    return input;
}
