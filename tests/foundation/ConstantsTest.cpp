/*
 * Checks constants and lookup functions against literal text written out in the tests, so that a
 * changed identifier shows as a failure. The notification test pairs the address of each listed
 * constant with the constant's own name. The content-type tests compare exact identifiers, then
 * send MIME types through utiForMIME and its result on to filenameExtensionForUTI. The tests share
 * no state and can run in any order.
 */
#include "foundation/ContentTypes.h"
#include "foundation/Notifications.h"

#include <gtest/gtest.h>

#include <QList>

#include <utility>

TEST(Notifications, EveryNameEqualsItsOwnText)
{
    // Each row holds the constant's address beside its name, so two constants given the same text
    // by a copying slip fail on the row whose name differs. A constant is covered only once it has
    // a row here.
    const QList<std::pair<const QString*, const char*>> names = {
        {&NOTIFICATION_didImportItem, "NOTIFICATION_didImportItem"},
        {&NOTIFICATION_didChangeSearchString, "NOTIFICATION_didChangeSearchString"},
        {&NOTIFICATION_willUpdateWatchedFoldersList, "NOTIFICATION_willUpdateWatchedFoldersList"},
        {&NOTIFICATION_didChangeDocumentCount, "NOTIFICATION_didChangeDocumentCount"},
        {&NOTIFICATION_shouldCheckDocumentCount, "NOTIFICATION_shouldCheckDocumentCount"},
        {&NOTIFICATION_shouldUpdateView, "NOTIFICATION_shouldUpdateView"},
        {&NOTIFICATION_shouldUpdateTree, "NOTIFICATION_shouldUpdateTree"},
        {&NOTIFICATION_shouldUpdateBadge, "NOTIFICATION_shouldUpdateBadge"},
        {&NOTIFICATION_shouldUpdatePDFView, "NOTIFICATION_shouldUpdatePDFView"},
        {&NOTIFICATION_shouldSaveDocument, "NOTIFICATION_shouldSaveDocument"},
        {&NOTIFICATION_shouldUpdateTableCell, "NOTIFICATION_shouldUpdateTableCell"},
        {&NOTIFICATION_shouldSelectDocumentByUID, "NOTIFICATION_shouldSelectDocumentByUID"},
        {&NOTIFICATION_shouldOpenTreeItem, "NOTIFICATION_shouldOpenTreeItem"},
        {&NOTIFICATION_shouldSelectTreeNode, "NOTIFICATION_shouldSelectTreeNode"},
        {&NOTIFICATION_shouldPerformPayment, "NOTIFICATION_shouldPerformPayment"},
        {&NOTIFICATION_shouldUpdateTreeCell, "NOTIFICATION_shouldUpdateTreeCell"},
        {&NOTIFICATION_showPopover, "NOTIFICATION_showPopover"},
        {&NOTIFICATION_didActivateTextField, "NOTIFICATION_didActivateTextField"},
        {&NOTIFICATION_didDeactivateTextField, "NOTIFICATION_didDeactivateTextField"},
        {&NOTIFICATION_shouldUpdateConfirmButton, "NOTIFICATION_shouldUpdateConfirmButton"},
        {&NOTIFICATION_shouldUpdateDashboard, "NOTIFICATION_shouldUpdateDashboard"},
        {&NOTIFICATION_shouldUpdateProgressUI, "NOTIFICATION_shouldUpdateProgressUI"},
        {&NOTIFICATION_shouldUpdateValueHighlights, "NOTIFICATION_shouldUpdateValueHighlights"},
        {&NOTIFICATION_updateTreeNodeTitle, "NOTIFICATION_updateTreeNodeTitle"},
    };
    for (const auto& [constant, text] : names)
        EXPECT_EQ(*constant, QLatin1String(text));
}

TEST(ContentTypes, PasteboardAndPackageTypes)
{
    EXPECT_EQ(QYPasteboardType3, QStringLiteral("com.borvane.tabrino.pasteboard.3"));
    // The MIME form is the identifier with "application/x-" put before it.
    EXPECT_EQ(pasteboardMimeType(QYPasteboardType3), QStringLiteral("application/x-com.borvane.tabrino.pasteboard.3"));
    EXPECT_EQ(libraryPackageType(), QStringLiteral("de.quenby.tabrino.library"));
    EXPECT_EQ(mailEmlxType(), QStringLiteral("com.apple.mail.emlx"));
    EXPECT_EQ(mailMessageType(), QStringLiteral("com.apple.mail.email"));
}

TEST(ContentTypes, MimeTypesIdentifiersAndExtensions)
{
    struct Case
    {
        const char* mime;
        const char* uti;
        const char* extension;
    } cases[] = {
        {"application/pdf", "com.adobe.pdf", "pdf"},
        {"Application/PDF; charset=binary", "com.adobe.pdf", "pdf"},
        {"image/jpeg", "public.jpeg", "jpeg"},
        {"image/pjpeg", "public.jpeg", "jpeg"}, // an alias the MIME database knows
        {"image/png", "public.png", "png"},
        {"message/rfc822", "com.apple.mail.email", "eml"},
        {"text/plain", "public.plain-text", "txt"},
        {"application/octet-stream", "public.data", ""},
        {"application/x-unknown-thing", "", ""},
        {"", "", ""},
    };
    // The identifier found by the first lookup, not the one in the table, feeds the second.
    // "Application/PDF; charset=binary" gives com.adobe.pdf and then pdf, so neither letter case
    // nor a parameter may change the result.
    for (const auto& c : cases) {
        const QString uti = utiForMIME(QLatin1String(c.mime));
        EXPECT_EQ(uti, QLatin1String(c.uti)) << c.mime;
        EXPECT_EQ(filenameExtensionForUTI(uti), QLatin1String(c.extension)) << c.mime;
    }
    // Several MIME spellings lead to one identifier, so the way back can give only one of them,
    // the plain lower-case type.
    EXPECT_EQ(mimeForUTI(QStringLiteral("com.adobe.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(mimeForUTI(QStringLiteral("public.data")), QStringLiteral("application/octet-stream"));
    // Extensions need not survive a round trip: JPG gives public.jpeg, and public.jpeg gives jpeg
    // in the table above.
    EXPECT_EQ(utiForFilenameExtension(QStringLiteral("JPG")), QStringLiteral("public.jpeg"));
    // QString compares a null and an empty string as equal, so this accepts either for an unknown
    // identifier.
    EXPECT_EQ(filenameExtensionForUTI(QStringLiteral("no.such.type")), QString());
}
