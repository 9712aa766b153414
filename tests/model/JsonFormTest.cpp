/*
 * Checks the map that a record turns into for JSON. Tests set attributes, build the map once or
 * again after a change, and compare keys and values, including which keys are left out. Amounts
 * appear as decimal text and dates as UTC text, while related records and assets become nested
 * maps. The asset entries draw on the fakes: the sync service parses the reference, and the
 * library supplies port, folder and storage extension.
 */
#include "ModelFixture.h"

#include "foundation/DateUtils.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/TagSchema.h"

#include <QSet>

using namespace modeltest;

using JsonForm = ModelTest;

TEST_F(JsonForm, FreshReceipt)
{
    const QVariantMap object = newDocument()->toJSONObject();
    // The whole set of keys is compared, so an extra key fails the test too. Values that are not
    // set, such as a date or a category, have no key at all.
    EXPECT_EQ(QSet<QString>(object.keyBegin(), object.keyEnd()),
              (QSet<QString>{u"id"_qs, u"isConfirmed"_qs, u"isPaid"_qs, u"isMarked"_qs, u"isCredit"_qs,
                             u"isDocument"_qs, u"title"_qs, u"tags"_qs, u"dateAdded"_qs, u"amounts"_qs,
                             u"amountsOriginal"_qs, u"exportFileName"_qs}));
    for (const char16_t* flag : {u"isConfirmed", u"isPaid", u"isMarked", u"isCredit", u"isDocument"})
        EXPECT_EQ(object.value(QString::fromUtf16(flag)), QVariant(false)) << QString::fromUtf16(flag).toStdString();
    // Tags and tax details are lists even when empty, and both amount maps name their currency
    // even when there is no amount.
    EXPECT_EQ(object.value(u"tags"_qs), QVariant(QVariantList()));
    EXPECT_EQ(object.value(u"amounts"_qs), QVariant(QVariantMap{{u"currency"_qs, u"USD"_qs}}));
    EXPECT_EQ(object.value(u"amountsOriginal"_qs),
              QVariant(QVariantMap{{u"currency"_qs, u"USD"_qs}, {u"taxDetails"_qs, QVariantList()}}));
    EXPECT_EQ(object.value(u"exportFileName"_qs), QVariant(u"tabrino-export.pdf"_qs));
}

TEST_F(JsonForm, AmountsDatesAndTaxDetails)
{
    workspace->setDefaultCurrency(u"EUR"_qs);
    DocumentSchema* d = newDocument();
    d->setValue(u"currencyCode"_qs, u"USD"_qs);
    d->setValue(u"gross"_qs, QVariant::fromValue(dec("119")));
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("109.98")));
    d->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("0.924")));
    // Each detail is rounded to two places before it is summed: 17.01 + 2.00 = 19.01. Summing the
    // unrounded values would give 19.00, and the net of 119 - 19.01 = 99.99 would change with it.
    d->zqSetTaxDetailWithPercent(19, dec("17.005"));
    d->zqSetTaxDetailWithPercent(7, dec("1.995"));
    d->zqTaxUpdateSum();
    const QDateTime created = QDateTime::fromString(u"2024-03-15T08:30:05.250Z"_qs, Qt::ISODateWithMs);
    d->setValue(u"dateCreated"_qs, created);
    d->setValue(u"date"_qs, QDateTime::fromString(u"2024-03-15T17:45:00.000Z"_qs, Qt::ISODateWithMs));

    const QVariantMap object = d->toJSONObject();
    EXPECT_EQ(object.value(u"dateAdded"_qs).toString(), u"2024-03-15T08:30:05.250Z"_qs);
    const QDateTime day = mura::dayTabrino(d->dateValue(u"date"_qs));
    // The date is reduced to its day, so 17:45 must not show up, while dateAdded keeps its time
    // down to the millisecond.
    EXPECT_EQ(object.value(u"date"_qs).toString(), day.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_qs));
    EXPECT_FALSE(object.contains(u"datePayment"_qs));

    const QVariantMap original = object.value(u"amountsOriginal"_qs).toMap();
    // Amounts carry no trailing zeros: 119 and, for the second tax detail, 2.
    EXPECT_EQ(original.value(u"gross"_qs), QVariant(u"119"_qs));
    EXPECT_EQ(original.value(u"tax"_qs), QVariant(u"19.01"_qs));
    EXPECT_EQ(original.value(u"net"_qs), QVariant(u"99.99"_qs));
    EXPECT_EQ(original.value(u"currency"_qs), QVariant(u"USD"_qs));
    EXPECT_EQ(original.value(u"taxDetails"_qs),
              QVariant(QVariantList{QVariantMap{{u"percent"_qs, u"19"_qs}, {u"value"_qs, u"17.01"_qs}},
                                    QVariantMap{{u"percent"_qs, u"7"_qs}, {u"value"_qs, u"2"_qs}}}));
    const QVariantMap amounts = object.value(u"amounts"_qs).toMap();
    // The gross is the stored amount, not a new conversion, as 119 * 0.924 would be 109.956.
    EXPECT_EQ(amounts.value(u"gross"_qs), QVariant(u"109.98"_qs));
    EXPECT_EQ(amounts.value(u"exchangeRate"_qs), QVariant(u"0.924"_qs));
    EXPECT_EQ(amounts.value(u"currency"_qs), QVariant(u"EUR"_qs));
    // The net is converted and not rounded: 99.99 * 0.924 = 92.39076.
    EXPECT_EQ(amounts.value(u"net"_qs), QVariant(u"92.39076"_qs));

    // As a document the same record loses gross, tax and net, although the attributes are still
    // set, and gains a doctype.
    d->setZqIsDocument(true);
    const QVariantMap document = d->toJSONObject();
    EXPECT_EQ(document.value(u"isDocument"_qs), QVariant(true));
    EXPECT_EQ(document.value(u"amounts"_qs),
              QVariant(QVariantMap{{u"currency"_qs, u"EUR"_qs}, {u"exchangeRate"_qs, u"0.924"_qs}}));
    EXPECT_EQ(document.value(u"doctype"_qs), QVariant(u"d0c5d0c5d0c5d0c5d0c5d0c5d0c5d0c5"_qs));
}

TEST_F(JsonForm, RelatedRecords)
{
    DocumentSchema* d = newDocument();
    CategorySchema* category = newRecord<CategorySchema>();
    // The category title is null and the contact title is empty. In the nested maps below, null
    // drops the key while an empty text stays.
    category->setValue(u"title"_qs, QVariant());
    ContactSchema* contact = newRecord<ContactSchema>(u""_qs);
    // Relations are stored as the uid of the other record, not as a pointer.
    d->setValue(u"category"_qs, category->uid());
    d->setValue(u"contact"_qs, contact->uid());
    d->zqTagsSetByString({u"Travel"_qs});

    const QVariantMap object = d->toJSONObject();
    EXPECT_EQ(object.value(u"category"_qs), QVariant(QVariantMap{{u"id"_qs, category->uid()}}));
    EXPECT_EQ(object.value(u"contact"_qs), QVariant(QVariantMap{{u"id"_qs, contact->uid()}, {u"title"_qs, u""_qs}}));
    const QVariantList tags = object.value(u"tags"_qs).toList();
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags.first().toMap().value(u"title"_qs), QVariant(u"Travel"_qs));

    const QVariantMap own = category->toJSONObject();
    EXPECT_EQ(own.value(u"id"_qs), QVariant(category->uid()));
    // In the category's own map a null title keeps its key and has a null value, unlike in the
    // nested form.
    ASSERT_TRUE(own.contains(u"title"_qs));
    EXPECT_TRUE(own.value(u"title"_qs).isNull());
    EXPECT_EQ(d->toDictionary().value(u"category"_qs), object.value(u"category"_qs));
}

TEST_F(JsonForm, Assets)
{
    library->port = 4711;
    DocumentSchema* d = newDocument();
    d->setZqAsset(u"asset:///client1/3/file.pdf?t=application/pdf&s=1234&d=abc"_qs);
    // This reference has no type, so FakeSync falls back to application/octet-stream. The uti and
    // ext below follow from that type and not from the name file.bin.
    d->setZqAssetOriginal(u"asset:///client1/4/file.bin?s=9&d=def"_qs);
    const QVariantMap object = d->toJSONObject();
    const QVariantMap asset = object.value(u"asset"_qs).toMap();
    EXPECT_EQ(asset.value(u"url"_qs), QVariant(u"http://localhost:4711/asset/"_qs + d->uid()));
    EXPECT_EQ(asset.value(u"type"_qs), QVariant(u"application/pdf"_qs));
    EXPECT_EQ(asset.value(u"uti"_qs), QVariant(u"com.adobe.pdf"_qs));
    EXPECT_EQ(asset.value(u"ext"_qs), QVariant(u"pdf"_qs));
    EXPECT_EQ(asset.value(u"sha1"_qs), QVariant(u"abc"_qs));
    EXPECT_EQ(asset.value(u"size"_qs).toLongLong(), 1234);
    // The file on disk is named after the index and the library's storage extension, not after
    // file.pdf.
    EXPECT_TRUE(asset.value(u"path"_qs).toString().endsWith(u"/assets/client1/1/3.dat"_qs));
    const QVariantMap original = object.value(u"assetOriginal"_qs).toMap();
    // Both assets share one address, and only the query tells the original apart.
    EXPECT_EQ(original.value(u"url"_qs), QVariant(asset.value(u"url"_qs).toString() + u"?original=true"_qs));
    EXPECT_EQ(original.value(u"uti"_qs), QVariant(u"public.data"_qs));
    EXPECT_EQ(original.value(u"ext"_qs), QVariant(u"data"_qs));
    EXPECT_EQ(object.value(u"assetUrl"_qs), QVariant(d->zqAsset()));

    // Without a library: port 0, no file location; a reference that does not parse leaves its object out.
    library->open = false;
    // The text is written straight to the attribute. Its path has one part where FakeSync needs
    // three, so it does not parse, yet the raw text still appears under assetUrlOriginal.
    d->setValue(u"assetOriginal"_qs, u"asset:broken"_qs);
    const QVariantMap closed = d->toJSONObject();
    EXPECT_EQ(closed.value(u"asset"_qs).toMap().value(u"url"_qs), QVariant(u"http://localhost:0/asset/"_qs + d->uid()));
    EXPECT_FALSE(closed.value(u"asset"_qs).toMap().contains(u"path"_qs));
    EXPECT_FALSE(closed.contains(u"assetOriginal"_qs));
    EXPECT_EQ(closed.value(u"assetUrlOriginal"_qs), QVariant(u"asset:broken"_qs));
}
