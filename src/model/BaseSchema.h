#pragma once

#include "foundation/Decimal.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ManagedObjectContext.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The common base of every record class: identity and insert defaults, soft deletion and
// archiving, the primitive setters the sync engine applies remote changes with, and the lookups
// by uid and by title. Records refer to each other only by uid.
class BaseSchema : public ManagedObject
{
public:
    static constexpr const char16_t* kEntityName = u"BaseSchema";

    explicit BaseSchema(const EntityDescription& entity);

    void awakeFromInsert() override;

    // --- Typed access to stored values (absent: null text, nothing, invalid date) ---
    QString stringValue(const QString& key) const;
    std::optional<Decimal> decimalValue(const QString& key) const;
    QDateTime dateValue(const QString& key) const;
    QByteArray dataValue(const QString& key) const;
    // A flag attribute: nothing when absent.
    std::optional<bool> flagValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;

    QString uid() const { return stringValue(attr::uid); }
    // "<Entity uid>" for log lines; never attribute values, which may hold private data.
    QString description() const;
    QString title() const { return stringValue(attr::title); }

    // Soft deletion: writing sets `archived` and `deleted_` both.
    bool zqIsDeleted() const;
    virtual void setZqIsDeleted(bool deleted);
    bool zqIsArchived() const;
    void setZqIsArchived(bool archived);

    // Set a stored value directly after checking that the entity has the key: with change
    // notification unless the value equals the current one, or silently. False when the key is
    // not supported (logged) or the value does not fit the attribute.
    bool zqSetKVOPrimitiveValue(const QVariant& value, const QString& key);
    bool zqSetSilentPrimitiveValue(const QVariant& value, const QString& key);
    // The same without the key check.
    bool setKVOPrimitiveValue(const QVariant& value, const QString& key);
    bool setSilentPrimitiveValue(const QVariant& value, const QString& key);

    // Stored keys a derived key depends on, for bindings that observe the derived key.
    static QStringList keyPathsForValuesAffecting(const QString& key);

    // --- Record helpers; call on the context's queue ---

    // A new record of T's entity with the given uid (a new one when empty) and title (kept ""
    // when null). Does not save.
    template <class T>
    static T* zqCreateRecord(ManagedObjectContext* moc, const QString& uid = {}, const QString& title = {})
    {
        return dynamic_cast<T*>(createRecord(moc, QString::fromUtf16(T::kEntityName), uid, title));
    }
    // The first not-deleted record of T's entity (and its sub-entities) with that uid.
    template <class T>
    static T* zqGetRecord(ManagedObjectContext* moc, const QString& uid)
    {
        return dynamic_cast<T*>(getRecord(moc, QString::fromUtf16(T::kEntityName),
                                          kNotDeletedPredicate + QStringLiteral(" AND uid = %@"), uid));
    }
    // The same, deleted records included.
    template <class T>
    static T* zqGetRecordForce(ManagedObjectContext* moc, const QString& uid)
    {
        return dynamic_cast<T*>(getRecord(moc, QString::fromUtf16(T::kEntityName), QStringLiteral("uid = %@"), uid));
    }
    // The first not-deleted record whose title equals `title` ignoring case and diacritics.
    template <class T>
    static T* recordWithTitle(ManagedObjectContext* moc, const QString& title)
    {
        return dynamic_cast<T*>(getRecord(moc, QString::fromUtf16(T::kEntityName),
                                          kNotDeletedPredicate + QStringLiteral(" AND title ==[cd] %@"), title));
    }

    // Fetches records of `entityName` matching `format` on the caller's thread (the context's
    // queue); nothing on a fetch error.
    [[nodiscard]] static std::optional<QList<ManagedObject*>>
    fetchDirect(ManagedObjectContext* moc, const QString& entityName, const PredicatePtr& predicate, qint64 limit = 0);

protected:
    static ManagedObject* createRecord(ManagedObjectContext* moc, const QString& entityName, const QString& uid,
                                       const QString& title);
    static ManagedObject* getRecord(ManagedObjectContext* moc, const QString& entityName, const QString& format,
                                    const QString& key);
    // Sets a key to absent.
    void clearValue(const QString& key) { setValue(key, QVariant()); }
    // Sets a key only while it holds no value, without change notification (insert defaults).
    void setDefault(const QString& key, const QVariant& value);
};
