#pragma once

#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"
#include "store/PersistentStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A small model shaped like the real one: an abstract base and three entities below it.
inline QByteArray testModelJson()
{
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
       "indexes":[["contact"],["date"],["contact","date"]]},
      {"name":"ContactSchema","parent":"BaseSchema","attributes":[{"name":"iban","type":"string"}],
       "indexes":[["uid"]]},
      {"name":"SourceSchema","parent":"BaseSchema","attributes":[{"name":"did","type":"string"}]}
    ]})";
}

inline ManagedObjectModelPtr testModel()
{
    QString error;
    auto model = ManagedObjectModel::fromJson(testModelJson(), &error);
    EXPECT_TRUE(model) << error.toStdString();
    return model;
}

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
        QString error;
        store = PersistentStore::open(dbPath(), model, &error);
        ASSERT_TRUE(store) << error.toStdString();
        main = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    }

    void reopen()
    {
        main.reset();
        store.reset();
        openStore();
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("test.sqlite")); }

    QTemporaryDir dir;
    ManagedObjectModelPtr model;
    PersistentStorePtr store;
    ManagedObjectContextPtr main;
};
