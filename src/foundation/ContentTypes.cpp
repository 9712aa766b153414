#include "foundation/ContentTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <array>

namespace {

struct TypeRow
{
    const char* uti;
    const char* mime;      // the preferred MIME type first in the table wins for mimeForUTI
    const char* extension; // preferred extension, or "" for none
};

// Types the program stores, imports or exports. Rows with the same type identifier list further
// MIME spellings that map to it.
constexpr std::array<TypeRow, 34> kTypes = {{
    {"com.adobe.pdf", "application/pdf", "pdf"},
    {"com.adobe.pdf", "application/x-pdf", ""},
    {"public.png", "image/png", "png"},
    {"public.jpeg", "image/jpeg", "jpeg"},
    {"public.jpeg", "image/jpg", ""},
    {"public.tiff", "image/tiff", "tiff"},
    {"com.compuserve.gif", "image/gif", "gif"},
    {"public.heic", "image/heic", "heic"},
    {"public.heif", "image/heif", "heif"},
    {"org.webmproject.webp", "image/webp", "webp"},
    {"com.microsoft.bmp", "image/bmp", "bmp"},
    {"public.svg-image", "image/svg+xml", "svg"},
    {"public.plain-text", "text/plain", "txt"},
    {"public.html", "text/html", "html"},
    {"public.xml", "application/xml", "xml"},
    {"public.xml", "text/xml", ""},
    {"public.json", "application/json", "json"},
    {"public.comma-separated-values-text", "text/csv", "csv"},
    {"public.rtf", "text/rtf", "rtf"},
    {"public.rtf", "application/rtf", ""},
    {"public.zip-archive", "application/zip", "zip"},
    {"com.apple.mail.email", "message/rfc822", "eml"},
    {"com.apple.mail.emlx", "message/x-emlx", "emlx"},
    {"public.email-message", "message/rfc822", ""},
    {"org.openxmlformats.spreadsheetml.sheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
     "xlsx"},
    {"org.openxmlformats.wordprocessingml.document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"com.microsoft.excel.xls", "application/vnd.ms-excel", "xls"},
    {"com.microsoft.word.doc", "application/msword", "doc"},
    {"com.apple.property-list", "application/x-plist", "plist"},
    {"public.javascript", "text/javascript", "js"},
    {"public.vcard", "text/vcard", "vcf"},
    {"de.quenby.tabrino.library", "application/x-papyrant-library", "papyrant"},
    {"public.folder", "inode/directory", ""},
    {"public.data", "application/octet-stream", ""},
}};

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

QString plainMime(const QString& mimeType)
{
    return mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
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
    QString mime = plainMime(mimeType);
    if (mime.isEmpty())
        return {};
    for (const auto& row : kTypes)
        if (mime == QLatin1String(row.mime))
            return latin1(row.uti);
    // Aliases the MIME database knows ("image/pjpeg", "application/x-zip-compressed" ...).
    const QMimeType known = QMimeDatabase().mimeTypeForName(mime);
    if (known.isValid() && known.name() != mime) {
        mime = known.name();
        for (const auto& row : kTypes)
            if (mime == QLatin1String(row.mime))
                return latin1(row.uti);
    }
    return {};
}

QString mimeForURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return {};
    return QMimeDatabase().mimeTypeForFile(info).name();
}

QString mimeForUTI(const QString& uti)
{
    for (const auto& row : kTypes)
        if (uti == QLatin1String(row.uti))
            return latin1(row.mime);
    return {};
}

QString filenameExtensionForUTI(const QString& uti)
{
    for (const auto& row : kTypes)
        if (uti == QLatin1String(row.uti) && row.extension[0] != '\0')
            return latin1(row.extension);
    return {};
}

QString utiForFilenameExtension(const QString& extension)
{
    const QString ext = extension.toLower();
    if (ext.isEmpty())
        return {};
    for (const auto& row : kTypes)
        if (ext == QLatin1String(row.extension))
            return latin1(row.uti);
    if (ext == QLatin1String("jpg"))
        return QStringLiteral("public.jpeg");
    if (ext == QLatin1String("tif"))
        return QStringLiteral("public.tiff");
    if (ext == QLatin1String("htm"))
        return QStringLiteral("public.html");
    return {};
}
