/*
 * Rewrites a PDF so that it declares PDF/A-2 level B, with XMP metadata that mirrors the document
 * information and an sRGB output intent. The order of the steps matters: the dates in the
 * information dictionary are settled first, because the metadata packet is built from them and
 * reads both without checking that they parse. Packet and intent are then hung on the catalog and
 * the whole document is written to memory. Failures that arrive as standard exceptions are logged
 * and end in no result.
 */
#include "pdf/PdfAConformance.h"

#include "foundation/MuraLogger.h"
#include "pdf/PdfPageTree.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <QColorSpace>
#include <QRegularExpression>
#include <QString>

#include <exception>

namespace {

QString xmlEscaped(const QString& text)
{
    // The entities this makes for angle brackets, ampersand and double quote are also predefined
    // in XML.
    return text.toHtmlEscaped();
}

QString infoText(QPDFObjectHandle info, const char* key)
{
    // A missing key reads as null, which is no string, so absent and mistyped entries both give an
    // empty text.
    QPDFObjectHandle value = info.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// "D:YYYYMMDDHHmmSS" with an optional zone as an XMP date; nothing when it is not one.
std::optional<QString> xmpDate(const QString& pdfDate)
{
    // Groups 1 to 6 are year to second, 7 the whole zone, 8 its sign, 9 its hours and 10 its
    // minutes; everything after the year may be absent.
    static const QRegularExpression form(
        QStringLiteral(R"(^D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(Z|([+-])(\d{2})'?(\d{2})?'?)?$)"));
    const QRegularExpressionMatch m = form.match(pdfDate);
    if (!m.hasMatch())
        return std::nullopt;
    // Absent parts take the lowest value, so "D:2024" becomes 2024-01-01T00:00:00.
    auto part = [&](int n, const char* fallback) {
        return m.captured(n).isEmpty() ? QString::fromLatin1(fallback) : m.captured(n);
    };
    // "D:20240305101500+01'00'" ends in +01:00; without a zone in the input none is added.
    QString zone;
    if (m.captured(7) == QStringLiteral("Z"))
        zone = QStringLiteral("Z");
    else if (!m.captured(8).isEmpty())
        zone = m.captured(8) + m.captured(9) + QLatin1Char(':') + part(10, "00");
    return QStringLiteral("%1-%2-%3T%4:%5:%6%7")
        .arg(m.captured(1), part(2, "01"), part(3, "01"), part(4, "00"), part(5, "00"), part(6, "00"), zone);
}

QString pdfDate(const QDateTime& utc)
{
    // Has to stay in the form that xmpDate accepts, as the packet parses these stamps again.
    return utc.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'"));
}

// Both dates in `info` must be ones xmpDate can read, since its results are dereferenced
// unchecked. An empty title or author is left out, whereas producer and creator are written even
// when empty.
QByteArray xmpPacket(QPDFObjectHandle info)
{
    const QString title = infoText(info, "/Title");
    const QString author = infoText(info, "/Author");
    QString body = QStringLiteral("<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>\n"
                                  "<dc:format>application/pdf</dc:format>\n");
    if (!title.isEmpty())
        body += QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
                    .arg(xmlEscaped(title));
    if (!author.isEmpty())
        body +=
            QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(xmlEscaped(author));
    // Both values go into one arg call, so a "%2" inside the producer's text is not taken for a
    // placeholder.
    body += QStringLiteral("<pdf:Producer>%1</pdf:Producer>\n<xmp:CreatorTool>%2</xmp:CreatorTool>\n")
                .arg(xmlEscaped(infoText(info, "/Producer")), xmlEscaped(infoText(info, "/Creator")));
    body += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n<xmp:ModifyDate>%2</xmp:ModifyDate>\n")
                .arg(*xmpDate(infoText(info, "/CreationDate")), *xmpDate(infoText(info, "/ModDate")));
    // U+FEFF turns into the bytes EF BB BF on conversion, which tells readers of the packet that
    // it is UTF-8.
    const QString packet =
        QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF)
        + QStringLiteral("\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                         "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
                         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
                         " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n")
        + body + QStringLiteral("</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n");
    return packet.toUtf8();
}

} // namespace

std::optional<QByteArray> PdfAConformance::apply(const QByteArray& data, const QDateTime& now)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The bytes outlive the parser here: it reads them in place.
        PdfPageTree::process(pdf, data);

        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        // Dates the metadata can repeat exactly.
        const QString stamp = pdfDate(now);
        // A readable creation date is kept; a missing or malformed one becomes the current time.
        // The modification date is replaced in either case.
        if (!xmpDate(infoText(info, "/CreationDate")))
            info.replaceKey("/CreationDate", QPDFObjectHandle::newString(stamp.toStdString()));
        info.replaceKey("/ModDate", QPDFObjectHandle::newString(stamp.toStdString()));

        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&pdf, xmpPacket(info).toStdString());
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        // Takes the place of any earlier metadata; nothing from the old packet is merged.
        root.replaceKey("/Metadata", metadata);

        const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
        QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, icc.toStdString());
        // The number of colour channels, which has to match the RGB profile in the stream.
        profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        // GTS_PDFA1 is the subtype for later parts of PDF/A too, not just for part 1.
        QPDFObjectHandle intent = QPDFObjectHandle::parse("<< /Type /OutputIntent /S /GTS_PDFA1"
                                                          " /OutputConditionIdentifier (sRGB IEC61966-2.1)"
                                                          " /Info (sRGB IEC61966-2.1) >>");
        intent.replaceKey("/DestOutputProfile", profile);
        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{intent}));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // A minimum only raises the version: a 1.4 file becomes 1.7, a newer one keeps its own.
        writer.setMinimumPDFVersion("1.7");
        writer.write();
        std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        // Copies the bytes, so the result does not depend on the writer's buffer.
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
    } catch (const std::exception& e) {
        MuraLogger::warning(QStringLiteral("#pdf PDF/A output failed: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
