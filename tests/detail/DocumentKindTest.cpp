/*
 * Takes one document through the segment values 0 (debit), 1 (credit) and 2 (document), where each
 * step starts from the state the last one left.
 */
#include "detail/DocumentKind.h"
#include "model/ModelFixture.h"

using namespace modeltest;

namespace {

class DocumentKindTest : public ModelTest
{
};

TEST_F(DocumentKindTest, SegmentsReadAndWriteTheKind)
{
    DocumentSchema* d = newDocument();
    EXPECT_EQ(DocumentKind::segmentValue(d), 0);
    DocumentKind::setSegmentValue(d, 1);
    EXPECT_EQ(DocumentKind::segmentValue(d), 1);
    EXPECT_EQ(DocumentKind::segmentTitleKey(d), u"inout.credit");
    DocumentKind::setSegmentValue(d, 5); // a document type wins over the credit flag
    EXPECT_TRUE(d->zqIsDocument());
    EXPECT_EQ(DocumentKind::segmentValue(d), 2);
    EXPECT_EQ(DocumentKind::segmentTitleKey(d), u"inout.document");
    // Values outside the range settle at the nearer end: 5 read back as 2, and -1 reads back as 0.
    DocumentKind::setSegmentValue(d, -1);
    EXPECT_FALSE(d->zqIsDocument());
    EXPECT_EQ(DocumentKind::segmentValue(d), 0);

    EXPECT_EQ(DocumentKind::segmentValue(nullptr), 0);
    EXPECT_EQ(DocumentKind::segmentTitleKey(nullptr), u"inout.debit");
    // These widths fit (width - 30) / 3 rounded down: 331 gives 301 / 3 = 100, and 333 gives 303 /
    // 3 = 101.
    EXPECT_EQ(DocumentKind::segmentWidth(330), 100);
    EXPECT_EQ(DocumentKind::segmentWidth(331), 100);
    EXPECT_EQ(DocumentKind::segmentWidth(333), 101);
}

} // namespace
