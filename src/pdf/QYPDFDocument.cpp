/*
 * Tells from the Creator and Producer texts whether a PDF came from text recognition. The document
 * overload only fetches the two texts; the other one tries each against its own list, and a single
 * match in either is enough.
 */
#include "pdf/QYPDFDocument.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/QYRegex.h"

#include <QList>

#include <memory>

namespace {

using Patterns = QList<std::shared_ptr<QYRegex>>;

Patterns compiled(std::initializer_list<const char*> patterns)
{
    Patterns result;
    for (const char* pattern : patterns)
        result.append(QYRegex::create(QString::fromLatin1(pattern), QYRegex::CaseInsensitive));
    return result;
}

// Only an attribute with text is looked at; each pattern is anchored at its start.
bool matchesAny(const QString& text, const Patterns& patterns)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const auto& pattern : patterns)
        if (pattern->numberOfMatchesInString(text) > 0)
            return true;
    return false;
}

} // namespace

bool QYPDFDocument::isOCRDocument(const QString& creator, const QString& producer)
{
    // Compiled on the first call and kept for later ones. "macOS 13 Quartz PDFContext" matches the
    // last pattern, while "macOS Quartz PDFContext" does not, since the pattern wants a space on
    // both sides of what stands between.
    static const Patterns creators = compiled({R"(^Tabrino\/.*?\(OCR\))", "^ABBYY FineReader", "^OCRKit", "^DEVONthink",
                                               "^ScanSnap", "^Canon", "^Scanbot", "^macOS .*? Quartz PDFContext"});
    static const Patterns producers =
        compiled({"^Adobe Acrobat .*? Paper Capture Plug-in", "^macOS .*? Quartz PDFContext"});
    return matchesAny(creator, creators) || matchesAny(producer, producers);
}

bool QYPDFDocument::isOCRDocument(const SmartPDFDocument& document)
{
    return isOCRDocument(document.creator(), document.producer());
}
