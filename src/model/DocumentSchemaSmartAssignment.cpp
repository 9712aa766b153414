// Learned assignment of contacts and categories: majority votes over the documents already filed.
#include "model/DocumentSchema.h"

#include "model/AttributeKeys.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/FetchPredicates.h"
#include "model/ImportServices.h"
#include "store/Predicate.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kDocumentEntity = QStringLiteral("DocumentSchema");

// The account a document states, in one form however it was written.
QString statedAccount(const ManagedObject& document)
{
    QString account = document.value(attr::iban).toString();
    account.remove(u' ');
    return account.toUpper();
}

} // namespace

QString DocumentSchema::fingerprint() const
{
    auto services = importServices();
    return services ? services->tokenStringForPosition(*this) : QString();
}

QString DocumentSchema::zqMostFrequent(const QString& key, const PredicatePtr& predicate) const
{
    const auto documents = fetchDirect(managedObjectContext(), kDocumentEntity, predicate);
    if (!documents)
        return {};
    // Groups in the order the store returned their first record, so that ties go to that order.
    struct Group
    {
        QVariant value;
        int count = 0;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> indexByText;
    qsizetype nullIndex = -1;
    for (const ManagedObject* document : *documents) {
        const QVariant value = document->value(key);
        const bool isText = value.typeId() == QMetaType::QString;
        qsizetype index = isText ? indexByText.value(value.toString(), -1) : nullIndex;
        if (index < 0) {
            index = groups.size();
            groups.append({isText ? value : QVariant(), 0});
            if (isText)
                indexByText.insert(value.toString(), index);
            else
                nullIndex = index;
        }
        ++groups[index].count;
    }
    if (groups.isEmpty())
        return {};
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.count > b.count; });
    const QVariant& winner = groups.first().value;
    return winner.typeId() == QMetaType::QString ? winner.toString() : QString();
}

QString DocumentSchema::zqGuessContact() const
{
    const QString token = fingerprint();
    if (token.isEmpty() || uid().isEmpty())
        return {};
    return zqMostFrequent(attr::contact,
                          Predicate::parse(kNotDeletedNotArchivedPredicate
                                               + QStringLiteral(" AND uid != %@ AND contact != nil AND metaData == %@"),
                                           {uid(), token}));
}

void DocumentSchema::assignSmartContact(const QString& contactUid, bool updateOtherCandidates, bool updateCategory)
{
    QString categoryUid;
    if (updateCategory && !contactUid.isNull()) {
        categoryUid = zqMostFrequent(
            attr::category,
            Predicate::parse(kNotDeletedNotArchivedPredicate + QStringLiteral(" AND contact == %@ AND category != nil"),
                             {contactUid}));
        if (!categoryUid.isNull())
            setValue(attr::category, categoryUid);
    }
    setValue(attr::contact, contactUid.isNull() ? QVariant() : QVariant(contactUid));
    if (!updateOtherCandidates)
        return;
    const QString token = fingerprint();
    if (token.isEmpty() || !managedObjectContext())
        return;
    const auto candidates =
        fetchDirect(managedObjectContext(), kDocumentEntity,
                    Predicate::parse(kNotDeletedNotArchivedPredicate
                                         + QStringLiteral(" AND contact == nil AND category == nil AND metaData == %@"),
                                     {token}));
    if (!candidates)
        return;
    // Documents drawn from one template share their first lines whoever sent them: a lookalike
    // that states another account is another seller's, and keeps its own filing.
    const QString account = statedAccount(*this);
    for (ManagedObject* candidate : *candidates) {
        if (const QString theirs = statedAccount(*candidate);
            !account.isEmpty() && !theirs.isEmpty() && theirs != account)
            continue;
        candidate->setValue(attr::contact, contactUid.isNull() ? QVariant() : QVariant(contactUid));
        candidate->setValue(attr::category, categoryUid.isNull() ? QVariant() : QVariant(categoryUid));
    }
}

void DocumentSchema::assignSmartCategory(const QString& categoryUid, bool updateOtherCandidates)
{
    setValue(attr::category, categoryUid.isNull() ? QVariant() : QVariant(categoryUid));
    const QString contactUid = stringValue(attr::contact);
    if (!updateOtherCandidates || contactUid.isNull() || categoryUid.isNull() || !managedObjectContext())
        return;
    const auto documents = fetchDirect(
        managedObjectContext(), kDocumentEntity,
        Predicate::parse(kNotDeletedNotArchivedPredicate + QStringLiteral(" AND contact == %@ AND category == nil"),
                         {contactUid}));
    if (!documents)
        return;
    for (ManagedObject* document : *documents)
        document->setValue(attr::category, categoryUid);
}

void DocumentSchema::zqAssignContactWithTitle(const QString& title)
{
    const BaseSchema* contact = assignByTitle(QString::fromUtf16(ContactSchema::kEntityName), title);
    if (!contact || contact->uid().isEmpty())
        return;
    assignSmartContact(contact->uid(), true, true);
}

void DocumentSchema::zqAssignCategory(const QString& title)
{
    const BaseSchema* category = assignByTitle(QString::fromUtf16(CategorySchema::kEntityName), title);
    if (!category || category->uid().isEmpty())
        return;
    assignSmartCategory(category->uid(), true);
}
