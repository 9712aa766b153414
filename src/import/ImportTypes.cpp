#include "import/ImportTypes.h"

#include "foundation/ContentTypes.h"
#include "foundation/FileUtils.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <array>

namespace ImportTypes {

namespace {

struct Parent
{
    const char* uti;
    const char* parent;
};

// Each type and the types it directly conforms to.
constexpr std::array<Parent, 20> kParents = {{
    {"public.png", "public.image"},
    {"public.jpeg", "public.image"},
    {"public.tiff", "public.image"},
    {"com.compuserve.gif", "public.image"},
    {"public.heic", "public.image"},
    {"public.heif", "public.image"},
    {"org.webmproject.webp", "public.image"},
    {"com.microsoft.bmp", "public.image"},
    {"public.svg-image", "public.image"},
    {"public.xhtml", "public.html"},
    {"public.xhtml", "public.xml"},
    {"public.html", "public.text"},
    {"public.xml", "public.text"},
    {"public.plain-text", "public.text"},
    {"public.json", "public.text"},
    {"com.apple.mail.email", "public.email-message"},
    {"com.apple.mail.emlx", "public.email-message"},
    {"public.text", "public.data"},
    {"public.image", "public.data"},
    {"com.adobe.pdf", "public.data"},
}};

struct Extension
{
    const char* extension;
    const char* uti;
};

// Extensions the shared table of the program does not list.
constexpr std::array<Extension, 7> kExtraExtensions = {{
    {"htm", "public.html"},
    {"xhtml", "public.xhtml"},
    {"jpg", "public.jpeg"},
    {"tif", "public.tiff"},
    {"mht", "public.email-message"},
    {"eml", "com.apple.mail.email"},
    {"pdf", "com.adobe.pdf"},
}};

const QStringList& importableTypes()
{
    static const QStringList types{kPDF, kImage, kHTML, kXML, kEmailMessage};
    return types;
}

} // namespace

bool conforms(const QString& uti, const QString& parent)
{
    if (uti.isEmpty() || parent.isEmpty())
        return false;
    if (uti == parent)
        return true;
    for (const Parent& row : kParents)
        if (uti == QLatin1String(row.uti) && conforms(QString::fromLatin1(row.parent), parent))
            return true;
    return false;
}

bool isKnown(const QString& uti)
{
    if (uti.isEmpty())
        return false;
    for (const Parent& row : kParents)
        if (uti == QLatin1String(row.uti) || uti == QLatin1String(row.parent))
            return true;
    return !mimeForUTI(uti).isEmpty();
}

QString typeForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    for (const Extension& row : kExtraExtensions)
        if (lower == QLatin1String(row.extension))
            return QString::fromLatin1(row.uti);
    return utiForFilenameExtension(lower);
}

QString typeForMime(const QString& mime)
{
    const QString name = mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (name == u"application/xhtml+xml")
        return kXHTML;
    if (name == u"image/jpg")
        return kJPEG;
    return utiForMIME(name);
}

QString mimeForType(const QString& uti)
{
    if (uti == kXHTML)
        return QStringLiteral("application/xhtml+xml");
    return mimeForUTI(uti);
}

QString typeOfFile(const QString& path)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QFileInfo(path));
    // The system's table calls XHTML a kind of XML; the import renders it as HTML.
    if (mime.name() == u"application/xhtml+xml")
        return kXHTML;
    return zqContentType(QUrl::fromLocalFile(path));
}

bool isSupportedFileName(const QString& path)
{
    const QString uti = typeForExtension(QFileInfo(path).suffix());
    for (const QString& type : importableTypes())
        if (conforms(uti, type))
            return true;
    return false;
}

bool looksLikePDF(const QByteArray& data)
{
    return data.left(1024).contains("%PDF-");
}

bool isCompletePDF(const QByteArray& data)
{
    return looksLikePDF(data) && data.right(1024).contains("%%EOF");
}

} // namespace ImportTypes
