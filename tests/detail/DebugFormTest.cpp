/*
 * Checks the readable dump of a document's values, first as text and as a map made directly from
 * the document, then through the pane that displays it. The first test fixes the order of the keys
 * and the form of empty values, tags, links and dates. The second changes the document after the
 * pane received it and expects the pane's text and its text view to agree at each stage.
 */
#include "detail/DebugForm.h"
#include "detail/PropertyPane.h"
#include "detail/QYInfoDebug.h"
#include "model/ModelFixture.h"

#include <QPlainTextEdit>

using namespace modeltest;

namespace {

class DebugFormTest : public ModelTest
{
};

TEST_F(DebugFormTest, KeysSortedNullsAndEmptyDates)
{
    DocumentSchema* d = newDocument();
    d->setValue(u"title"_qs, u"Invoice 7"_qs);
    d->setValue(u"gross"_qs, QVariant::fromValue(dec("119.50")));
    d->setValue(u"urlString"_qs, u"https://example.org/a/b.pdf"_qs);
    d->zqTagsSetByUID({u"t1"_qs});
    const QString text = DebugForm::text(d);

    // Upper case before the underscore keys, those before the lower-case ones.
    const qsizetype x1 = text.indexOf(u"\"X1_token\""_qs), x2 = text.indexOf(u"\"X2_text\""_qs),
                    del = text.indexOf(u"\"_deleted\""_qs), id = text.indexOf(u"\"_id\""_qs),
                    amount = text.indexOf(u"\"amount\""_qs);
    // Only the first position needs this check against -1: the strictly rising chain below then
    // puts the others above zero too.
    ASSERT_GE(x1, 0);
    EXPECT_TRUE(x1 < x2 && x2 < del && del < id && id < amount) << text.toStdString();

    const QVariantMap form = DebugForm::dictionary(*d);
    EXPECT_EQ(form.size(), 22);
    EXPECT_EQ(form.value(u"date"_qs), QString());                                        // no date: an empty text
    // The type is compared because a missing key would give an invalid variant, whereas this one
    // must be present and hold a null.
    EXPECT_EQ(form.value(u"iban"_qs).metaType(), QMetaType::fromType<std::nullptr_t>()); // no IBAN: null
    EXPECT_EQ(form.value(u"tags"_qs).toMap(), (QVariantMap{{u"t1"_qs, true}}));
    EXPECT_TRUE(text.contains(u"\"https://example.org/a/b.pdf\""_qs)) << "slashes stay unescaped";
    EXPECT_TRUE(text.contains(u"119.5"_qs));

    // Given in UTC, so the expected text with +0000 is the same in whatever time zone the test
    // runs.
    d->setValue(u"date"_qs, QDateTime(QDate(2024, 1, 31), QTime(23, 0), Qt::UTC));
    EXPECT_EQ(DebugForm::dictionary(*d).value(u"date"_qs), u"2024-01-31 23:00:00 +0000"_qs);
    EXPECT_EQ(DebugForm::text(nullptr), QString());
}

TEST_F(DebugFormTest, ThePaneFollowsTheDocument)
{
    DocumentSchema* d = newDocument();
    QYInfoDebug pane;
    pane.setRepresentedObject(PropertyPane::wrap(d));
    // Set after the pane got its document, so text formatted once at that moment would fail here.
    d->setValue(u"title"_qs, u"Renamed"_qs);
    EXPECT_TRUE(pane.info().contains(u"\"Renamed\""_qs));
    EXPECT_EQ(pane.textView()->toPlainText(), pane.info());
    pane.setRepresentedObject({});
    EXPECT_EQ(pane.info(), QString());
    EXPECT_TRUE(pane.textView()->toPlainText().isEmpty());
}

} // namespace
