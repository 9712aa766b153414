#include "pdf/TextLayerWriter.h"

#include "pdf/GlyphlessFont.h"
#include "pdf/HelveticaWidths.h"

#include <qpdf/QPDF.hh>

#include <QHash>
#include <QList>

#include <charconv>
#include <cmath>

namespace {

// A number as PDF content writes it: at most four decimals, no trailing zeros.
void appendNum(QByteArray& out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    char buffer[64];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        buffer[0] = '0', end = buffer + 1;
    out.append(buffer, end - buffer);
}

QByteArray num(double v)
{
    QByteArray text;
    appendNum(text, v);
    return text;
}

void appendMatrix(QByteArray& out, double a, double b, double c, double d, double e, double f)
{
    for (double v : {a, b, c, d, e, f}) {
        appendNum(out, v);
        out += ' ';
    }
}

void appendHex4(QByteArray& out, uint v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(text, 4);
}

QByteArray hex4(uint v)
{
    QByteArray text;
    appendHex4(text, v);
    return text;
}

QByteArray utf16Hex(char32_t codePoint)
{
    const QString text = QString::fromUcs4(&codePoint, 1);
    QByteArray out;
    for (QChar unit : text)
        out += hex4(unit.unicode());
    return out;
}

QPDFObjectHandle newStream(QPDF& pdf, const QByteArray& data)
{
    return QPDFObjectHandle::newStream(&pdf, data.toStdString());
}

// A text in WinAnsi as a PDF literal string; what it cannot hold becomes "?".
QByteArray winAnsiLiteral(const QString& text)
{
    QByteArray out = "(";
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        char c = (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff) ? static_cast<char>(u) : '?';
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

QPDFObjectHandle rectangleArray(double w, double h)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h));
}

QPDFObjectHandle matrixArray(const QTransform& t)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Matrix(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()));
}

// The page's dictionary of a resource kind, made the page's own so that pages sharing resources
// are not changed with it.
QPDFObjectHandle ownResourceDictionary(QPDFPageObjectHelper& page, const char* kind)
{
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    QPDFObjectHandle dict = resources.getKey(kind);
    if (!dict.isDictionary())
        dict = QPDFObjectHandle::newDictionary();
    else if (dict.isIndirect())
        dict = dict.shallowCopy();
    resources.replaceKey(kind, dict);
    return dict;
}

} // namespace

TextLayerWriter::TextLayerWriter(QPDF& pdf) : m_pdf(pdf)
{
}

QRectF TextLayerWriter::mediaBox(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle box = page.getMediaBox();
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

QTransform TextLayerWriter::rotationTransform(int textRotation, QSizeF size)
{
    const int r = textRotation % 360;
    if (r == 0 || size.width() <= 0 || size.height() <= 0)
        return {};
    const double midX = size.width() / 2;
    const double midY = size.height() / 2;
    // Points are turned about the centre first and then stretched, so that the turned layer
    // covers the page's box again.
    QTransform t;
    t.translate(midX, midY);
    if (r != 180 && r != -180)
        t.scale(size.width() / size.height(), size.height() / size.width());
    t.rotate(r);
    t.translate(-midX, -midY);
    return t;
}

QPDFObjectHandle TextLayerWriter::invisibleFont(const TextLayerPlan& plan, QByteArray& content)
{
    // Each distinct character of the layer gets its own code, from 1 up, in order of appearance.
    QHash<char32_t, uint> codes;
    QList<char32_t> order;
    content.reserve(content.size() + 64 * static_cast<qsizetype>(plan.words.size()));
    content += "BT\n3 Tr\n/T1 1 Tf\n";
    for (const TextLayerPlan::Word& word : plan.words) {
        const QList<uint> chars = word.text.toUcs4();
        const double size = word.rect.height();
        const double measured = chars.size() * GlyphlessFont::advance / double(GlyphlessFont::unitsPerEm) * size;
        if (measured <= 0)
            continue;
        const double stretch = word.rect.width() / measured;
        const double baseline = word.rect.y() - GlyphlessFont::descent / double(GlyphlessFont::unitsPerEm) * size;
        appendMatrix(content, stretch * size, 0, 0, size, word.rect.x(), baseline);
        content += "Tm <";
        for (uint ch : chars) {
            auto it = codes.find(static_cast<char32_t>(ch));
            if (it == codes.end()) {
                it = codes.insert(static_cast<char32_t>(ch), static_cast<uint>(codes.size() + 1));
                order.append(static_cast<char32_t>(ch));
            }
            appendHex4(content, it.value() <= 0xffff ? it.value() : 0);
        }
        content += "> Tj\n";
    }
    content += "ET\n";

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (qsizetype start = 0; start < order.size(); start += 100) {
        const qsizetype n = std::min<qsizetype>(100, order.size() - start);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype i = start; i < start + n; ++i)
            cmap += '<' + hex4(static_cast<uint>(i + 1)) + "> <" + utf16Hex(order[i]) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    // Every code but 0 draws the font's one empty glyph.
    QByteArray toGlyph(2 * (order.size() + 1), '\0');
    for (qsizetype i = 1; i <= order.size(); ++i)
        toGlyph[2 * i + 1] = 1;

    QPDFObjectHandle cidFont = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphlessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>"));
    cidFont.replaceKey("/FontDescriptor", fontDescriptor());
    cidFont.replaceKey("/CIDToGIDMap", newStream(m_pdf, toGlyph));
    QPDFObjectHandle font = m_pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphlessFont /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{cidFont}));
    font.replaceKey("/ToUnicode", newStream(m_pdf, cmap));
    return font;
}

QPDFObjectHandle TextLayerWriter::fontDescriptor()
{
    // One font program per document, also when each page is laid by a writer of its own (as the
    // document writer does). A document's unique id is never given to another one, so the cache
    // cannot mistake a new document for an old one at the same address.
    thread_local unsigned long long cachedFor = 0;
    thread_local QPDFObjectHandle cached;
    if (cachedFor != m_pdf.getUniqueId() || !cached.isInitialized()) {
        QPDFObjectHandle file = newStream(m_pdf, GlyphlessFont::trueTypeData());
        file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(GlyphlessFont::trueTypeData().size()));
        cached = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /FontName /GlyphlessFont /Flags 5 /FontBBox [0 -200 500 800]"
            " /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 800 /StemV 80 >>"));
        cached.replaceKey("/FontFile2", file);
        cachedFor = m_pdf.getUniqueId();
    }
    return cached;
}

QPDFObjectHandle TextLayerWriter::debugFont()
{
    return m_pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
}

void TextLayerWriter::layOver(QPDFPageObjectHelper& page, const TextLayerPlan& plan, int textRotation)
{
    const QRectF box = mediaBox(page);
    if (plan.words.empty() || box.width() <= 0 || box.height() <= 0)
        return;

    QByteArray content;
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    if (!plan.debug) {
        fonts.replaceKey("/T1", invisibleFont(plan, content));
    } else {
        fonts.replaceKey("/H1", debugFont());
        states.replaceKey("/Text", QPDFObjectHandle::parse("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>"));
        int n = 0;
        for (const TextLayerPlan::Word& word : plan.words) {
            const QByteArray state = "/Fill" + QByteArray::number(++n);
            states.replaceKey(
                state.toStdString(),
                QPDFObjectHandle::parse("<< /Type /ExtGState /ca " + num(word.fillOpacity).toStdString() + " >>"));
            const QRectF& r = word.rect;
            content += "q " + state + " gs " + num(word.fill.redF()) + ' ' + num(word.fill.greenF()) + ' '
                       + num(word.fill.blueF()) + " rg " + num(r.x()) + ' ' + num(r.y()) + ' ' + num(r.width()) + ' '
                       + num(r.height()) + " re f Q\n";
            const double size = r.height();
            const double measured = HelveticaWidths::width(word.text) * size;
            if (measured <= 0)
                continue;
            const double baseline = r.y() - HelveticaWidths::descent * size;
            content += "q /Text gs 1 0 0 rg BT /H1 1 Tf ";
            appendMatrix(content, r.width() / measured * size, 0, 0, size, r.x(), baseline);
            content += "Tm " + winAnsiLiteral(word.text) + " Tj ET Q\n";
        }
    }

    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    if (plan.debug)
        resources.replaceKey("/ExtGState", states);

    QPDFObjectHandle form = newStream(m_pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", rectangleArray(box.width(), box.height()));
    // The layer's space starts at the media box's lower-left corner, turned by the text rotation.
    dict.replaceKey("/Matrix", matrixArray(rotationTransform(textRotation, box.size())
                                           * QTransform::fromTranslate(box.x(), box.y())));
    dict.replaceKey("/Resources", resources);

    QPDFObjectHandle xobjects = ownResourceDictionary(page, "/XObject");
    int suffix = 1;
    const std::string name = page.getObjectHandle().getKey("/Resources").getUniqueResourceName("/TextLayer", suffix);
    xobjects.replaceKey(name, form);

    page.addPageContents(QPDFObjectHandle::newStream(&m_pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&m_pdf, "\nQ\nq " + name + " Do Q\n"), false);
}
