/*
 * Translates between type identifiers, MIME types and file-name extensions by scanning one
 * constant table from top to bottom and taking the first row that fits, so the order of the rows
 * decides which value wins when several share a key. Look-ups offered in both scopes share one
 * helper: the global functions pass the program's scope, those in the namespace pass the caller's.
 * Conformance follows the parents column recursively and ignores the scope. Qt's MIME database is
 * asked only for aliases and for the type of a local file.
 */
#include "foundation/ContentTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <array>

namespace {

// Absent texts must be "" and not null, because look-ups read the first character. An identifier
// may span several rows, and its parents may stand on any of them.
struct TypeRow
{
    const char* uti;
    const char* mime;      // the first MIME type of an identifier is its preferred one; "" for none
    const char* extension; // the first extension of an identifier is its preferred one; "" for none
    const char* parents;   // the types it directly conforms to, separated by blanks
    bool importOnly;       // named by the import's look-ups only (see ContentTypes::Scope)
};

// The one table of the types the program stores, imports or exports. Further rows of an identifier
// add MIME spellings and extensions that map to it; rows without MIME type and extension only say
// what a type conforms to.
constexpr std::array<TypeRow, 41> kTypes = {{
    {"com.adobe.pdf", "application/pdf", "pdf", "public.data", false},
    {"com.adobe.pdf", "application/x-pdf", "", "", false},
    {"public.png", "image/png", "png", "public.image", false},
    {"public.jpeg", "image/jpeg", "jpeg", "public.image", false},
    {"public.jpeg", "image/jpg", "", "", false},
    {"public.tiff", "image/tiff", "tiff", "public.image", false},
    {"com.compuserve.gif", "image/gif", "gif", "public.image", false},
    {"public.heic", "image/heic", "heic", "public.image", false},
    {"public.heif", "image/heif", "heif", "public.image", false},
    {"org.webmproject.webp", "image/webp", "webp", "public.image", false},
    {"com.microsoft.bmp", "image/bmp", "bmp", "public.image", false},
    {"public.svg-image", "image/svg+xml", "svg", "public.image", false},
    {"public.plain-text", "text/plain", "txt", "public.text", false},
    {"public.html", "text/html", "html", "public.text", false},
    {"public.xml", "application/xml", "xml", "public.text", false},
    {"public.xml", "text/xml", "", "", false},
    {"public.json", "application/json", "json", "public.text", false},
    {"public.comma-separated-values-text", "text/csv", "csv", "", false},
    {"public.rtf", "text/rtf", "rtf", "", false},
    {"public.rtf", "application/rtf", "", "", false},
    {"public.zip-archive", "application/zip", "zip", "", false},
    {"com.apple.mail.email", "message/rfc822", "eml", "public.email-message", false},
    {"com.apple.mail.emlx", "message/x-emlx", "emlx", "public.email-message", false},
    {"public.email-message", "message/rfc822", "", "", false},
    {"org.openxmlformats.spreadsheetml.sheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     "xlsx", "", false},
    {"org.openxmlformats.wordprocessingml.document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx", "", false},
    {"com.microsoft.excel.xls", "application/vnd.ms-excel", "xls", "", false},
    {"com.microsoft.word.doc", "application/msword", "doc", "", false},
    {"com.apple.property-list", "application/x-plist", "plist", "", false},
    {"public.javascript", "text/javascript", "js", "", false},
    {"public.vcard", "text/vcard", "vcf", "", false},
    {"de.quenby.tabrino.library", "application/x-papyrant-library", "papyrant", "", false},
    {"public.folder", "inode/directory", "", "", false},
    {"public.data", "application/octet-stream", "", "", false},
    // Further extensions.
    {"public.jpeg", "", "jpg", "", false},
    {"public.tiff", "", "tif", "", false},
    {"public.html", "", "htm", "", false},
    // The kinds that others conform to.
    {"public.image", "", "", "public.data", false},
    {"public.text", "", "", "public.data", false},
    // What only the import tells apart: XHTML pages, rendered as HTML, and saved web archives of a
    // message.
    {"public.xhtml", "application/xhtml+xml", "xhtml", "public.html public.xml", true},
    {"public.email-message", "", "mht", "", true},
}};

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// "Text/HTML; charset=utf-8" becomes "text/html", the spelling the table uses.
QString plainMime(const QString& mimeType)
{
    return mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

// The import sees all rows, the program only the unmarked ones: "application/xhtml+xml" is
// public.xhtml for the import and unknown to the program.
bool inScope(const TypeRow& row, ContentTypes::Scope scope)
{
    return !row.importOnly || scope == ContentTypes::Scope::import;
}

QString utiForMIMEIn(const QString& mimeType, ContentTypes::Scope scope)
{
    QString mime = plainMime(mimeType);
    // Rows without a MIME type hold an empty text, so an empty input would match the first of them
    // and come back as public.jpeg.
    if (mime.isEmpty())
        return {};
    // "message/rfc822" stands in two rows; the earlier one makes it com.apple.mail.email and not
    // the generic message type.
    for (const auto& row : kTypes)
        if (inScope(row, scope) && mime == QLatin1String(row.mime))
            return latin1(row.uti);
    // Aliases the MIME database knows ("image/pjpeg", "application/x-zip-compressed" ...).
    const QMimeType known = QMimeDatabase().mimeTypeForName(mime);
    // A second scan can only help when the database has another name for the type; that name then
    // replaces the alias.
    if (known.isValid() && known.name() != mime) {
        mime = known.name();
        for (const auto& row : kTypes)
            if (inScope(row, scope) && mime == QLatin1String(row.mime))
                return latin1(row.uti);
    }
    return {};
}

// Rows without a MIME type are passed over. public.jpeg gives "image/jpeg", its first, and a pure
// kind such as public.image gives nothing.
QString mimeForUTIIn(const QString& uti, ContentTypes::Scope scope)
{
    for (const auto& row : kTypes)
        if (inScope(row, scope) && uti == QLatin1String(row.uti) && row.mime[0] != '\0')
            return latin1(row.mime);
    return {};
}

QString utiForFilenameExtensionIn(const QString& extension, ContentTypes::Scope scope)
{
    const QString ext = extension.toLower();
    // Without this, an empty extension would match the first row that lists none and be taken for
    // com.adobe.pdf.
    if (ext.isEmpty())
        return {};
    for (const auto& row : kTypes)
        if (inScope(row, scope) && ext == QLatin1String(row.extension))
            return latin1(row.uti);
    return {};
}

} // namespace

const QString& libraryPackageType()
{
    return ContentTypes::kLibraryPackage;
}

const QString& mailEmlxType()
{
    return ContentTypes::kMailEmlx;
}

const QString& mailMessageType()
{
    return ContentTypes::kMailMessage;
}

QString pasteboardMimeType(const QString& pasteboardType)
{
    return QStringLiteral("application/x-") + pasteboardType;
}

QString utiForMIME(const QString& mimeType)
{
    return utiForMIMEIn(mimeType, ContentTypes::Scope::program);
}

QString mimeForURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QFileInfo info(url.toLocalFile());
    // The database would judge a missing file by its name alone, so existence is checked first.
    if (!info.exists())
        return {};
    // This name comes from the database and not from the table, so it may be one that utiForMIME
    // does not know.
    return QMimeDatabase().mimeTypeForFile(info).name();
}

QString mimeForUTI(const QString& uti)
{
    return mimeForUTIIn(uti, ContentTypes::Scope::program);
}

// Import-only rows are left out: public.email-message has "mht" only there and so gets no
// extension. public.jpeg gets "jpeg", its first, and not "jpg".
QString filenameExtensionForUTI(const QString& uti)
{
    for (const auto& row : kTypes)
        if (!row.importOnly && uti == QLatin1String(row.uti) && row.extension[0] != '\0')
            return latin1(row.extension);
    return {};
}

QString utiForFilenameExtension(const QString& extension)
{
    return utiForFilenameExtensionIn(extension, ContentTypes::Scope::program);
}

namespace ContentTypes {

QString utiForMIME(const QString& mimeType, Scope scope)
{
    return utiForMIMEIn(mimeType, scope);
}

QString mimeForUTI(const QString& uti, Scope scope)
{
    return mimeForUTIIn(uti, scope);
}

QString utiForFilenameExtension(const QString& extension, Scope scope)
{
    return utiForFilenameExtensionIn(extension, scope);
}

// Climbs the parents until one matches: public.xhtml reaches public.data through public.html and
// public.text. The recursion ends because no type in the table is its own ancestor; new rows must
// keep it so.
bool conformsTo(const QString& uti, const QString& parent)
{
    // Two empty names would otherwise count as equal and conform to each other.
    if (uti.isEmpty() || parent.isEmpty())
        return false;
    if (uti == parent)
        return true;
    for (const auto& row : kTypes)
        if (uti == QLatin1String(row.uti))
            for (const QString& direct : latin1(row.parents).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (conformsTo(direct, parent))
                    return true;
    return false;
}

bool isKnown(const QString& uti)
{
    if (uti.isEmpty())
        return false;
    // Scope plays no part here, so import-only types are known too. A name found only in a parents
    // column would count as well, even without a row of its own.
    for (const auto& row : kTypes)
        if (uti == QLatin1String(row.uti)
            || latin1(row.parents).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(uti))
            return true;
    return false;
}

} // namespace ContentTypes
