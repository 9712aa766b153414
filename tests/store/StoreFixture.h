/*
 * Gives the store tests a small model, a database in a temporary folder and a main context over
 * it. SetUp parses the model, opens the store with it and creates the context, in that order, as
 * each step needs the one before. Tests write through `main` and check either what the context
 * holds or, with countOnDisk(), what has reached the file; reopen() drops the first to leave only
 * the second.
 */
#pragma once

#include "store/ChangeSet.h"
#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"
#include "store/PersistentStore.h"
#include "store/Predicate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A small model shaped like the real one: an abstract base and three entities below it.
inline QByteArray testModelJson()
{
    // Tests lean on these types: `pages` as int16 makes 40000 too large, and `syncTime_` as a
    // scalar reads as zero when absent. `iban` belongs to ContactSchema alone, which makes it an
    // unknown key for a document.
    return R"({"entities":[
      {"name":"BaseSchema","abstract":true,"attributes":[
        {"name":"archived","type":"boolean"},
        {"name":"dateCreated","type":"date"},
        {"name":"deleted_","type":"boolean"},
        {"name":"notes","type":"string"},
        {"name":"syncTime_","type":"int64","scalar":true},
        {"name":"title","type":"string"},
        {"name":"uid","type":"string"}]},
      {"name":"DocumentSchema","parent":"BaseSchema","attributes":[
        {"name":"amount","type":"decimal"},
        {"name":"asset","type":"string"},
        {"name":"busy","type":"boolean"},
        {"name":"category","type":"string"},
        {"name":"confirmed","type":"boolean"},
        {"name":"contact","type":"string"},
        {"name":"credit","type":"boolean"},
        {"name":"currencyCode","type":"string"},
        {"name":"date","type":"date"},
        {"name":"doctype","type":"string"},
        {"name":"gross","type":"decimal"},
        {"name":"importGroupDate","type":"date"},
        {"name":"metaData","type":"string"},
        {"name":"pages","type":"int16"},
        {"name":"paymentDate","type":"date"},
        {"name":"rate","type":"double"},
        {"name":"star","type":"boolean"},
        {"name":"statusCode","type":"number"},
        {"name":"tagsJson","type":"binary"}],
       "flagKeyLists":[{"name":"zqTagsUIDList","attribute":"tagsJson"}],
       "indexes":[["contact"],["date"],["contact","date"]]},
      {"name":"ContactSchema","parent":"BaseSchema","attributes":[{"name":"iban","type":"string"}],
       "indexes":[["uid"]]},
      {"name":"SourceSchema","parent":"BaseSchema","attributes":[{"name":"did","type":"string"}]}
    ]})";
}

// Null when the JSON does not parse, with the failure already recorded, so a caller has to check
// before using it. Each call parses anew and gives a model of its own.
inline ManagedObjectModelPtr testModel()
{
    auto model = ManagedObjectModel::fromJson(testModelJson());
    EXPECT_TRUE(model) << model.error().description.toStdString();
    return model.value_or(nullptr);
}

// The change sets a context reports for one event.
struct ChangeRecorder
{
    QList<ChangeSet> sets;
    void attach(ManagedObjectContext& context, ContextEvent event)
    {
        // The observer keeps a pointer to this recorder, so the recorder must stay in place and
        // outlive any event the context may still report.
        context.addObserver(event, [this](ManagedObjectContext&, const ChangeSet& set) { sets.append(set); });
    }
};

// A store in a temporary folder and a main context over it.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        model = testModel();
        ASSERT_TRUE(model);
        openStore();
    }

    void openStore()
    {
        auto opened = PersistentStore::open(dbPath(), model);
        ASSERT_TRUE(opened) << opened.error().description.toStdString();
        store = *opened;
        main = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    }

    // The context goes before the store it works on. Changes not saved are lost, and objects taken
    // from the old context must not be used afterwards. What is read next comes from the file.
    void reopen()
    {
        main.reset();
        store.reset();
        openStore();
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("test.sqlite")); }

    // A new document record of `context` with the uid and, unless empty, the title.
    static ManagedObject* insertDoc(const ManagedObjectContextPtr& context, const QString& uid,
                                    const QString& title = {})
    {
        // The record is only pending: the caller has to save. Without a title the attribute stays
        // absent instead of becoming an empty text.
        ManagedObject* o = context->insertNewObject(QStringLiteral("DocumentSchema"));
        o->setValue(QStringLiteral("uid"), uid);
        if (!title.isEmpty())
            o->setValue(QStringLiteral("title"), title);
        return o;
    }

    // The document records matching the predicate in a fresh store on the same file.
    qint64 countOnDisk(const QString& format, const QVariantList& args = {})
    {
        // A store of its own knows nothing of what `main` has pending, so only saved records
        // count. A failure gives -1, which no real count can equal.
        auto other = PersistentStore::open(dbPath(), model);
        if (!other) {
            ADD_FAILURE() << other.error().description.toStdString();
            return -1;
        }
        PersistentStore::Query q{
            model->entity(QStringLiteral("DocumentSchema")), Predicate::parse(format, args), {}, 0, 0, true};
        return (*other)->count(q).value_or(-1);
    }

    // Declared first and so destroyed last: the context and the store are let go before the folder
    // with their database is removed.
    QTemporaryDir dir;
    ManagedObjectModelPtr model;
    PersistentStorePtr store;
    ManagedObjectContextPtr main;
};
