#include "import/ImportTypes.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/ContentTypes.h"
#include "foundation/FileUtils.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace ImportTypes {

namespace {

const QStringList& importableTypes()
{
    static const QStringList types{kPDF, kImage, kHTML, kXML, kEmailMessage};
    return types;
}

} // namespace

bool conforms(const QString& uti, const QString& parent)
{
    return ContentTypes::conformsTo(uti, parent);
}

bool isKnown(const QString& uti)
{
    return ContentTypes::isKnown(uti);
}

QString typeForExtension(const QString& extension)
{
    return ContentTypes::utiForFilenameExtension(extension, ContentTypes::Scope::import);
}

QString typeForMime(const QString& mime)
{
    return ContentTypes::utiForMIME(mime, ContentTypes::Scope::import);
}

QString mimeForType(const QString& uti)
{
    return ContentTypes::mimeForUTI(uti, ContentTypes::Scope::import);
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
    if (!looksLikePDF(data))
        return false;
    if (data.right(1024).contains("%%EOF"))
        return true;
    return data.contains("%%EOF") && SmartPDFDocument::fromData(data) != nullptr;
}

} // namespace ImportTypes
