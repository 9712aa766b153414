/*
 * Finds a TrueType font, turns text into glyph numbers and embeds the glyphs used into a PDF. load
 * asks fontconfig for a file and hands its bytes to fromData, which opens them with FreeType and
 * keeps the tables a subset needs. encode records each glyph in m_used; embedInto takes that map,
 * cuts the tables down through subset and writes the font objects. Texts therefore have to be
 * encoded before embedInto, which empties the map.
 */
#include "export/CornerFont.h"

#include "foundation/MuraLogger.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>

namespace {

// The tables a TrueType font in a PDF needs; the others (names, character maps, kerning) are
// left out, since the PDF names the glyphs itself.
constexpr const char* kTables[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep"};

FT_ULong tag(const char* name)
{
    return FT_MAKE_TAG(name[0], name[1], name[2], name[3]);
}

// TrueType numbers are big-endian. A read past the end gives 0, so a table cut short yields zeros
// instead of an access outside the data.
quint16 u16(const QByteArray& data, qsizetype at)
{
    return at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : 0;
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Sums the table as big-endian 32-bit words and lets the sum wrap, as the table directory expects.
// The padding matters because u32 gives 0 for an incomplete word: a table of 5 bytes is summed as
// 8.
quint32 checksum(const QByteArray& table)
{
    quint32 sum = 0;
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// The glyphs a composite glyph is made of.
QList<uint> components(const QByteArray& glyph)
{
    QList<uint> parts;
    // A negative contour count in the first two bytes marks a composite glyph. Its component
    // records follow the ten-byte header.
    if (glyph.size() < 10 || qint16(u16(glyph, 0)) >= 0)
        return parts;
    constexpr quint16 kWords = 0x1, kScale = 0x8, kMore = 0x20, kXYScale = 0x40, kTwoByTwo = 0x80;
    qsizetype at = 10;
    quint16 flags = kMore;
    while ((flags & kMore) && at + 4 <= glyph.size()) {
        flags = u16(glyph, at);
        parts << u16(glyph, at + 2);
        // A record is four bytes of flags and glyph number, two offsets of one or two bytes each,
        // then an optional scale. Word offsets with a two-by-two matrix make 4 + 4 + 8 = 16 bytes
        // to the next record.
        at += 4 + ((flags & kWords) ? 4 : 2);
        if (flags & kScale)
            at += 2;
        else if (flags & kXYScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
    }
    return parts;
}

// A character beyond U+FFFF is two QChars and comes out as a surrogate pair, the form a ToUnicode
// map uses: U+1F600 gives D83DDE00.
QByteArray utf16Hex(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        put16(out, c.unicode());
    }
    return out.toHex().toUpper();
}

QByteArray glyphHex(uint glyph)
{
    QByteArray out;
    put16(out, quint16(glyph));
    return out.toHex().toUpper();
}

// The map from glyph numbers back to the characters, for copying and searching.
QByteArray toUnicode(const QMap<uint, QString>& used)
{
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<uint> glyphs = used.keys();
    // A bfchar block may hold at most 100 entries, so 250 glyphs become blocks of 100, 100 and 50.
    for (qsizetype from = 0; from < glyphs.size(); from += 100) {
        const QList<uint> block = glyphs.mid(from, 100);
        cmap += QByteArray::number(block.size()) + " beginbfchar\n";
        for (uint glyph : block)
            cmap += '<' + glyphHex(glyph) + "> <" + utf16Hex(used.value(glyph)) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// Six capitals that tell this subset from others of the same font.
QByteArray subsetTag(const QMap<uint, QString>& used)
{
    size_t hash = 0;
    // The map gives its keys in ascending order, so the same set of glyphs makes the same tag
    // whatever order the texts were encoded in.
    for (uint glyph : used.keys())
        hash = hash * 31 + glyph;
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

} // namespace

// Owns the FreeType handles and the bytes they read. FreeType does not copy the memory it is
// given, so file has to live as long as face; the destructor releases the face before its library,
// and the members go only after that.
struct CornerFont::Face
{
    QByteArray file;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    QMap<QByteArray, QByteArray> tables;
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

CornerFont::CornerFont(std::unique_ptr<Face> face) : m_face(std::move(face))
{
}

CornerFont::~CornerFont() = default;

std::unique_ptr<CornerFont> CornerFont::load(const QString& family)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    if (!pattern)
        return nullptr;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    FcChar8* path = nullptr;
    QString file;
    // The path belongs to the match pattern, so it is copied before the pattern is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    FcPatternDestroy(match);
    QFile font(file);
    if (file.isEmpty() || !font.open(QIODevice::ReadOnly)) {
        MuraLogger::warning(QStringLiteral("#export No font for the corner texts: ") + family);
        return nullptr;
    }
    std::unique_ptr<CornerFont> loaded = fromData(font.readAll());
    if (!loaded)
        MuraLogger::warning(QStringLiteral("#export The font for the corner texts is no TrueType font: ") + file);
    return loaded;
}

std::unique_ptr<CornerFont> CornerFont::fromData(QByteArray file)
{
    auto face = std::make_unique<Face>();
    face->file = std::move(file);
    if (FT_Init_FreeType(&face->library) != 0)
        return nullptr;
    if (FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(face->file.constData()),
                           FT_Long(face->file.size()), 0, &face->face)
        != 0)
        return nullptr;
    for (const char* name : kTables) {
        // The first call has no buffer and only asks for the length; the second fills the table. A
        // font without "cvt ", "fpgm" or "prep" is still accepted, as only the six tables checked
        // below are required.
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face->face, tag(name), 0, nullptr, &length) != 0)
            continue;
        QByteArray table(qsizetype(length), '\0');
        if (FT_Load_Sfnt_Table(face->face, tag(name), 0, reinterpret_cast<FT_Byte*>(table.data()), &length) == 0)
            face->tables.insert(QByteArray(name), table);
    }
    // Outlines as TrueType glyphs: a font of other outlines cannot be embedded this way.
    for (const char* needed : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
        if (!face->tables.contains(QByteArray(needed)))
            return nullptr;
    return std::unique_ptr<CornerFont>(new CornerFont(std::move(face)));
}

QString CornerFont::postScriptName() const
{
    const char* name = FT_Get_Postscript_Name(m_face->face);
    return name ? QString::fromLatin1(name) : QStringLiteral("Font");
}

uint CornerFont::glyphFor(char32_t character) const
{
    const uint glyph = FT_Get_Char_Index(m_face->face, character);
    return glyph ? glyph : FT_Get_Char_Index(m_face->face, U'?');
}

QByteArray CornerFont::encode(const QString& text)
{
    QByteArray out;
    for (const char32_t wanted : text.toUcs4()) {
        // A character the font lacks is shown, and read back, as the question mark.
        const char32_t character = FT_Get_Char_Index(m_face->face, wanted) ? wanted : U'?';
        const uint glyph = glyphFor(character);
        put16(out, quint16(glyph));
        // A glyph that serves several characters keeps the first one encoded, and copied text
        // shows that one.
        if (!m_used.contains(glyph))
            m_used.insert(glyph, QString::fromUcs4(&character, 1));
    }
    return out;
}

// Adds the unscaled advances as fractions of the em, without kerning: advances of 1024 and 512 in
// a font of 2048 units give 0.75. Missing characters are measured as the question mark that encode
// writes for them.
double CornerFont::width(const QString& text) const
{
    const double unitsPerEm = m_face->face->units_per_EM ? m_face->face->units_per_EM : 1000;
    double width = 0;
    for (const char32_t character : text.toUcs4()) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(m_face->face, glyphFor(character), FT_LOAD_NO_SCALE, &advance) == 0)
            width += double(advance) / unitsPerEm;
    }
    return width;
}

// Keeps a loca entry for each glyph of the font and leaves the unwanted outlines empty. The glyph
// numbers therefore stay as they were, so encoded texts remain right and hmtx and maxp can be
// carried over unchanged.
std::optional<QByteArray> CornerFont::subset(const QMap<QByteArray, QByteArray>& tables, const QList<uint>& glyphs)
{
    QByteArray head = tables.value("head");
    const QByteArray loca = tables.value("loca");
    const QByteArray glyf = tables.value("glyf");
    const uint count = u16(tables.value("maxp"), 4);
    if (head.size() < 54 || count == 0)
        return std::nullopt;
    // head holds the loca format at byte 50: 1 for 32-bit byte offsets, 0 for 16-bit offsets in
    // units of two bytes, where an entry of 150 means byte 300.
    const bool longOffsets = u16(head, 50) == 1;
    const auto offset = [&](uint glyph) -> qsizetype {
        return longOffsets ? qsizetype(u32(loca, qsizetype(glyph) * 4))
                           : qsizetype(u16(loca, qsizetype(glyph) * 2)) * 2;
    };
    // loca has one entry more than there are glyphs, because a glyph ends where the next begins;
    // offset(glyph + 1) relies on it for the last glyph.
    if (loca.size() < qsizetype(count + 1) * (longOffsets ? 4 : 2))
        return std::nullopt;
    // The glyphs asked for, the empty glyph 0, and every part of a composite one.
    QSet<uint> kept;
    QList<uint> pending = glyphs;
    pending << 0;
    while (!pending.isEmpty()) {
        const uint glyph = pending.takeLast();
        // Skipping glyphs already kept ends the walk even if composites refer to each other in a
        // circle.
        if (glyph >= count || kept.contains(glyph))
            continue;
        kept.insert(glyph);
        const qsizetype from = offset(glyph), to = offset(glyph + 1);
        if (from < to && to <= glyf.size())
            pending << components(glyf.mid(from, to - from));
    }
    QByteArray newGlyf;
    QByteArray newLoca;
    for (uint glyph = 0; glyph < count; ++glyph) {
        // The start is written before any outline is added, so a glyph that is not kept starts and
        // ends at the same offset, which means it has no outline.
        put32(newLoca, quint32(newGlyf.size()));
        const qsizetype from = offset(glyph), to = offset(glyph + 1);
        if (kept.contains(glyph) && from < to && to <= glyf.size()) {
            newGlyf += glyf.mid(from, to - from);
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    put32(newLoca, quint32(newGlyf.size()));
    head[50] = 0;
    head[51] = 1; // long offsets
    for (int i = 8; i < 12; ++i)
        head[i] = 0; // the file's checksum adjustment: not needed by PDF readers

    QMap<QByteArray, QByteArray> out = tables;
    out.insert("head", head);
    out.insert("loca", newLoca);
    out.insert("glyf", newGlyf);
    // The font file: the table directory, then the tables, each on a four-byte boundary.
    const quint16 tableCount = quint16(out.size());
    // The directory's search fields come from the largest power of two within the table count:
    // nine tables give power 8 and log2 3, so the fields are 128, 3 and 144 - 128 = 16.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    put32(font, 0x00010000);
    put16(font, tableCount);
    put16(font, quint16(power * 16));
    put16(font, log2);
    put16(font, quint16(tableCount * 16 - power * 16));
    qsizetype at = 12 + tableCount * 16;
    QByteArray body;
    // QMap yields the tags in ascending order, as the directory requires. Each entry records the
    // table's length without padding, while the padding moves the offset of the next one.
    for (auto it = out.constBegin(); it != out.constEnd(); ++it) {
        font += it.key();
        put32(font, checksum(it.value()));
        put32(font, quint32(at + body.size()));
        put32(font, quint32(it.value().size()));
        body += it.value();
        while (body.size() % 4)
            body.append('\0');
    }
    return font + body;
}

void CornerFont::embedInto(QPDF& pdf, QPDFObjectHandle font)
{
    const QMap<uint, QString> used = std::exchange(m_used, {});
    const std::optional<QByteArray> file = subset(m_face->tables, used.keys());
    const FT_Face face = m_face->face;
    const double scale = 1000.0 / (face->units_per_EM ? face->units_per_EM : 1000);
    const std::string name = (subsetTag(used) + '+' + postScriptName().toLatin1()).toStdString();

    std::string widths = "[";
    for (auto it = used.constBegin(); it != used.constEnd(); ++it) {
        FT_Fixed advance = 0;
        (void)FT_Get_Advance(face, it.key(), FT_LOAD_NO_SCALE, &advance);
        // Each glyph gets a width array of its own, in thousandths of the em: 1229 units of 2048
        // become 600. The advance stays 0 if FreeType cannot give one.
        widths += ' ' + std::to_string(it.key()) + " [" + std::to_string(qRound(double(advance) * scale)) + ']';
    }
    widths += " ]";
    const auto scaled = [&](FT_Pos value) { return std::to_string(qRound(double(value) * scale)); };
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // sCapHeight exists only from version 2 of the OS/2 table on; otherwise the ascender stands in
    // for it.
    const std::string capHeight = os2 && os2->version >= 2 ? scaled(os2->sCapHeight) : scaled(face->ascender);

    QPDFObjectHandle fontFile = QPDFObjectHandle::newStream(&pdf, file.value_or(QByteArray()).toStdString());
    fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(file ? file->size() : 0));
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" + scaled(face->bbox.xMin) + ' '
        + scaled(face->bbox.yMin) + ' ' + scaled(face->bbox.xMax) + ' ' + scaled(face->bbox.yMax)
        + "] /ItalicAngle 0 /Ascent " + scaled(face->ascender) + " /Descent " + scaled(face->descender) + " /CapHeight "
        + capHeight + " /StemV 80 >>");
    if (file)
        descriptor.replaceKey("/FontFile2", fontFile);
    // The identity map here and the Identity-H encoding below make the two bytes from encode the
    // glyph number in the embedded file. This holds only because subset does not renumber glyphs.
    QPDFObjectHandle cidFont = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W " + widths
        + " /CIDToGIDMap /Identity >>");
    cidFont.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));

    // The caller's dictionary is filled in place, so references to it made before the embedding
    // stay valid.
    font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
    font.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(pdf.makeIndirectObject(cidFont));
    font.replaceKey("/DescendantFonts", descendants);
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, toUnicode(used).toStdString()));
}
