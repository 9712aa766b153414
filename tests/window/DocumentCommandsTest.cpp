#include "window/DocumentCommands.h"

#include "../library/LibraryFixture.h"

namespace {

using librarytest::LibraryFixture;

class DocumentCommandsTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        a = addDocument(*library, QStringLiteral("Rent"), librarytest::pdfBytes("a"));
        b = addDocument(*library, QStringLiteral("Chair"), librarytest::pdfBytes("b"));
    }

    QYTabrinoLibraryPtr library;
    QString a, b;
};

} // namespace

TEST_F(DocumentCommandsTest, TrashRestoreAndValidation)
{
    DocumentCommands commands(library->moc().get());
    EXPECT_TRUE(commands.validate({a, b}).trash);
    EXPECT_FALSE(commands.validate({a, b}).restore);
    EXPECT_FALSE(commands.validate({}).clone);

    EXPECT_EQ(commands.trash({a}), 1);
    EXPECT_TRUE(document(*library, a)->zqIsArchived());
    const DocumentCommands::Validation mixed = commands.validate({a, b});
    EXPECT_TRUE(mixed.trash && mixed.restore && mixed.deletePermanently && mixed.clone);
    EXPECT_EQ(mixed.archivedCount, 1);
    EXPECT_FALSE(commands.validate({a}).trash);

    EXPECT_EQ(commands.restore({a, b}), 1);
    EXPECT_FALSE(document(*library, a)->zqIsArchived());
}

TEST_F(DocumentCommandsTest, PermanentDeletionSparesDocumentsNotInTheTrash)
{
    DocumentCommands commands(library->moc().get());
    ASSERT_EQ(commands.trash({a}), 1);
    // A mixed choice: only the trashed document goes.
    EXPECT_EQ(commands.deletePermanently({a, b}), 1);
    EXPECT_TRUE(BaseSchema::zqGetRecordForce<DocumentSchema>(library->moc().get(), a)->zqIsDeleted());
    ASSERT_TRUE(document(*library, b));
    EXPECT_FALSE(document(*library, b)->zqIsDeleted());
    EXPECT_FALSE(document(*library, b)->zqIsArchived());
    EXPECT_EQ(commands.deletePermanently({b}), 0);
}

TEST_F(DocumentCommandsTest, CloneMakesNewDocumentsWithTheSameContent)
{
    document(*library, b)->setValue(QStringLiteral("notes"), QStringLiteral("oak"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    DocumentCommands commands(library->moc().get());
    const QStringList made = commands.clone({b});
    ASSERT_EQ(made.size(), 1);
    EXPECT_NE(made.first(), b);
    DocumentSchema* copy = document(*library, made.first());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), QStringLiteral("Chair"));
    EXPECT_EQ(copy->stringValue(QStringLiteral("notes")), QStringLiteral("oak"));
    EXPECT_TRUE(commands.clone({QStringLiteral("no-such-uid")}).isEmpty());
}
