// The import's reading of the program's table of types: what it names beyond the rest of the
// program, and how types conform.
#include "import/ImportTypes.h"

#include "ImportFixture.h"

#include "foundation/ContentTypes.h"

#include <gtest/gtest.h>

// Extensions and MIME types as the import and as the rest of the program name them: only the
// import tells XHTML pages and ".mht" messages apart.
TEST(ImportTypes, TheImportNamesXhtmlAndMhtTheProgramDoesNot)
{
    // An empty string in a column means that no type is expected: for "", for the unknown "bin",
    // and where only the import has a type. "PDF" in capitals shows that letter case does not
    // matter.
    const struct
    {
        const char* extension;
        const char* forImport;
        const char* forProgram;
    } extensions[] = {
        {"PDF", "com.adobe.pdf", "com.adobe.pdf"},
        {"jpg", "public.jpeg", "public.jpeg"},
        {"htm", "public.html", "public.html"},
        {"eml", "com.apple.mail.email", "com.apple.mail.email"},
        {"xhtml", "public.xhtml", ""},
        {"mht", "public.email-message", ""},
        {"", "", ""},
        {"bin", "", ""},
    };
    for (const auto& c : extensions) {
        // A null QString equals an empty one in this comparison, so either passes a row that
        // expects no type.
        EXPECT_EQ(ImportTypes::typeForExtension(QString::fromLatin1(c.extension)), QLatin1String(c.forImport))
            << c.extension;
        EXPECT_EQ(utiForFilenameExtension(QString::fromLatin1(c.extension)), QLatin1String(c.forProgram))
            << c.extension;
    }
    // Parameters after the semicolon must not disturb the lookup, and for the import neither may
    // capitals. "image/jpg" and "image/pjpeg" both lead to public.jpeg, and "message/rfc822" gives
    // the type of ".eml", not the one the import gives ".mht".
    const struct
    {
        const char* mime;
        const char* forImport;
        const char* forProgram;
    } mimes[] = {
        {"Application/XHTML+XML; charset=utf-8", "public.xhtml", ""},
        {"image/jpg", "public.jpeg", "public.jpeg"},
        {"image/pjpeg", "public.jpeg", "public.jpeg"},
        {"text/html; charset=utf-8", "public.html", "public.html"},
        {"message/rfc822", "com.apple.mail.email", "com.apple.mail.email"},
    };
    for (const auto& c : mimes) {
        EXPECT_EQ(ImportTypes::typeForMime(QString::fromLatin1(c.mime)), QLatin1String(c.forImport)) << c.mime;
        EXPECT_EQ(utiForMIME(QString::fromLatin1(c.mime)), QLatin1String(c.forProgram)) << c.mime;
    }
    EXPECT_EQ(ImportTypes::mimeForType(ImportTypes::kXHTML), QStringLiteral("application/xhtml+xml"));
    EXPECT_EQ(mimeForUTI(ImportTypes::kXHTML), QString());
    // The import reads ".mht" as this type, yet the program has no extension to give back for it.
    EXPECT_EQ(filenameExtensionForUTI(QStringLiteral("public.email-message")), QString());
    // Rows that only add an extension or say what a type conforms to give no MIME type.
    EXPECT_EQ(mimeForUTI(QStringLiteral("public.image")), QString());
    // The way back gives one spelling only: "jpg" becomes public.jpeg, which becomes "jpeg", so a
    // round trip can change a file's extension.
    EXPECT_EQ(filenameExtensionForUTI(QStringLiteral("public.jpeg")), QStringLiteral("jpeg"));
}

TEST(ImportTypes, ConformanceAndWhatTheImportTakes)
{
    // Conformance runs through intermediate types and can have several branches: public.xhtml
    // reaches public.html, public.text and public.xml. A name conforms to itself even when the
    // table lacks it, but the empty name does not.
    const struct
    {
        const char* uti;
        const char* parent;
        bool conforms;
    } cases[] = {
        {"public.png", "public.image", true},     {"public.png", "public.data", true},
        {"public.xhtml", "public.html", true},    {"public.xhtml", "public.xml", true},
        {"public.xhtml", "public.text", true},    {"com.apple.mail.emlx", "public.email-message", true},
        {"com.adobe.pdf", "public.image", false}, {"public.zip-archive", "public.data", false},
        {"no.such.type", "no.such.type", true},   {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportTypes::conforms(QString::fromLatin1(c.uti), QString::fromLatin1(c.parent)), c.conforms)
            << c.uti << " < " << c.parent;
    // Being known is separate from conforming: public.zip-archive is in the table although it does
    // not conform to public.data, and no.such.type conforms to itself although it is not.
    EXPECT_TRUE(ImportTypes::isKnown(QStringLiteral("public.text")));
    EXPECT_TRUE(ImportTypes::isKnown(QStringLiteral("public.zip-archive")));
    EXPECT_FALSE(ImportTypes::isKnown(QStringLiteral("no.such.type")));
    for (const char* name : {"a.pdf", "a.JPG", "a.tif", "a.xhtml", "a.xml", "a.eml", "a.emlx", "a.mht", "a.htm"})
        EXPECT_TRUE(ImportTypes::isSupportedFileName(QString::fromLatin1(name))) << name;
    // A known type is not enough to be taken: public.zip-archive is known, yet "a.zip" is refused.
    // A name without an extension is refused too.
    for (const char* name : {"a.txt", "a.json", "a.zip", "a.docx", "a"})
        EXPECT_FALSE(ImportTypes::isSupportedFileName(QString::fromLatin1(name))) << name;
}

// A whole PDF is one the engine opens, whatever follows its end marker; a file cut short is none.
TEST(ImportTypes, APdfIsCompleteWhenItEndsWithItsMarkerOrTheEngineOpensIt)
{
    const QByteArray pdf = importtest::textPDF("Rechnung 4711");
    // The long tails put the end marker more than 1024 bytes before the end: the gateway's text is
    // 28 bytes repeated 60 times, 1680 in all. A search of just the last KiB would miss it. The
    // opposite cases carry a marker but no whole PDF, so finding "%%EOF" proves nothing by itself.
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool complete;
    } cases[] = {
        {"whole", pdf, true},
        {"a line after the marker", pdf + "\r\n", true},
        {"2 KiB of zeros after the marker", pdf + QByteArray(2048, '\0'), true},
        {"a mail gateway's text after the marker", pdf + QByteArray("\n-- \nscanned by the gateway\n").repeated(60),
         true},
        {"cut short", pdf.left(pdf.size() / 2), false},
        {"cut short, bytes after a marker", pdf.left(pdf.size() / 2) + "%%EOF" + QByteArray(2048, 'x'), false},
        {"no PDF", QByteArray("<html>%%EOF</html>"), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportTypes::isCompletePDF(c.bytes), c.complete) << c.name;
}
