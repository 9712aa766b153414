#include "detail/QYPDFDocument.h"

#include "pdf/SmartPDFDocument.h"

#include <QList>
#include <QRegularExpression>

namespace {

QList<QRegularExpression> compiled(std::initializer_list<const char*> patterns)
{
    QList<QRegularExpression> result;
    for (const char* pattern : patterns)
        result.append(QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption));
    return result;
}

bool matchesAny(const QString& text, const QList<QRegularExpression>& patterns)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QRegularExpression& pattern : patterns)
        if (pattern.match(text).hasMatch())
            return true;
    return false;
}

} // namespace

bool QYPDFDocument::isOCRDocument(const QString& creator, const QString& producer)
{
    static const QList<QRegularExpression> creators =
        compiled({R"(^Tabrino/.*?\(OCR\))", "^ABBYY FineReader", "^OCRKit", "^DEVONthink", "^ScanSnap", "^Canon",
                  "^Scanbot", "^macOS .*? Quartz PDFContext"});
    static const QList<QRegularExpression> producers =
        compiled({"^Adobe Acrobat .*? Paper Capture Plug-in", "^macOS .*? Quartz PDFContext"});
    return matchesAny(creator, creators) || matchesAny(producer, producers);
}

bool QYPDFDocument::isOCRDocument(const SmartPDFDocument& document)
{
    return isOCRDocument(document.creator(), document.producer());
}
