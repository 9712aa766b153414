/*
 * Assembles a minimal TrueType file in memory: small functions write the fields of the tables in
 * big-endian order, and build() joins them behind a table directory and patches the whole-file
 * checksum in last. The glyph count of two is repeated across hhea, maxp, hmtx and loca, so those
 * tables have to change together. The list of tables holds no cmap, so the font itself maps no
 * character to a glyph.
 */
#include "pdf/GlyphlessFont.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

// The tag needs four characters, as the directory copies four bytes of it. The data stays unpadded
// here because the directory records its true length.
struct Table
{
    const char* tag;
    QByteArray data;
};

// Signed values arrive cast to quint16 and keep their two's complement bits: the descent of -200
// is written as the bytes FF 38.
void put16(QByteArray& out, quint16 v)
{
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xff));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, static_cast<quint16>(v >> 16));
    put16(out, static_cast<quint16>(v & 0xffff));
}

// Adds the data up as big-endian 32-bit words, wrapping on overflow as the format defines. Zero
// padding on a copy lets the last word be read whole: the 54 bytes of head are summed as 14 words.
quint32 checksum(const QByteArray& data)
{
    QByteArray padded = data;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + i);
    return sum;
}

QByteArray head()
{
    QByteArray t;
    put32(t, 0x00010000); // version
    put32(t, 0x00010000); // font revision
    // Lies at byte 8 of the table, where build() writes the final value; it has to be zero while
    // the sums are taken.
    put32(t, 0);          // checksum adjustment, filled in at the end
    put32(t, 0x5F0F3CF5); // magic number
    put16(t, 0x000B);     // flags: baseline at y 0, left side bearing at x 0, integer scaling
    put16(t, GlyphlessFont::unitsPerEm);
    for (int i = 0; i < 4; ++i)
        put32(t, 0);                                        // created and modified
    put16(t, 0);                                            // xMin
    put16(t, static_cast<quint16>(GlyphlessFont::descent)); // yMin
    put16(t, GlyphlessFont::advance);                       // xMax
    put16(t, GlyphlessFont::ascent);                        // yMax
    put16(t, 0);                                            // mac style
    put16(t, 3);                                            // lowest readable size
    put16(t, 2);                                            // direction hint
    // Ties in with loca(), which must write 16-bit entries as long as this is 0.
    put16(t, 0);                                            // short offsets in loca
    put16(t, 0);                                            // glyph data format
    return t;
}

QByteArray hhea()
{
    QByteArray t;
    put32(t, 0x00010000);
    put16(t, GlyphlessFont::ascent);
    put16(t, static_cast<quint16>(GlyphlessFont::descent));
    put16(t, 0);                      // line gap
    put16(t, GlyphlessFont::advance); // widest advance
    put16(t, 0);                      // min left side bearing
    put16(t, 0);                      // min right side bearing
    put16(t, 0);                      // max extent
    put16(t, 1);                      // caret slope rise
    put16(t, 0);                      // caret slope run
    put16(t, 0);                      // caret offset
    for (int i = 0; i < 4; ++i)
        put16(t, 0);
    put16(t, 0); // metric data format
    put16(t, 2); // horizontal metrics
    return t;
}

QByteArray maxp()
{
    QByteArray t;
    put32(t, 0x00010000);
    put16(t, 2); // glyphs
    for (int i = 0; i < 13; ++i)
        put16(t, i == 4 ? 2 : 0); // max zones 2, everything else 0
    return t;
}

QByteArray hmtx()
{
    QByteArray t;
    for (int glyph = 0; glyph < 2; ++glyph) {
        put16(t, GlyphlessFont::advance);
        put16(t, 0);
    }
    return t;
}

// Holds one entry more than there are glyphs, since a glyph's length is the difference between its
// entry and the next.
QByteArray loca()
{
    QByteArray t;
    for (int i = 0; i < 3; ++i)
        put16(t, 0); // both glyphs are empty
    return t;
}

QByteArray post()
{
    QByteArray t;
    put32(t, 0x00030000); // format 3: no glyph names
    put32(t, 0);          // italic angle
    put16(t, static_cast<quint16>(-100));
    put16(t, 50);
    for (int i = 0; i < 5; ++i)
        put32(t, 0);
    return t;
}

QByteArray build()
{
    std::vector<Table> tables{{"glyf", QByteArray(4, '\0')},
                              {"head", head()},
                              {"hhea", hhea()},
                              {"hmtx", hmtx()},
                              {"loca", loca()},
                              {"maxp", maxp()},
                              {"post", post()}};
    // Readers may bisect the directory, so the tags must ascend; sorting keeps that true wherever
    // a table is added to the list.
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return qstrcmp(a.tag, b.tag) < 0; });

    const quint16 count = static_cast<quint16>(tables.size());
    // The search fields build on the largest power of two not above the count: 7 tables give power
    // 4 and log2 2, so 64, 2 and 112 - 64 = 48 are written.
    quint16 power = 1;
    quint16 log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    put32(font, 0x00010000);
    put16(font, count);
    put16(font, static_cast<quint16>(power * 16));
    put16(font, log2);
    put16(font, static_cast<quint16>(count * 16 - power * 16));

    // Offsets count from the start of the file, past 12 header bytes and 16 per directory entry:
    // with 7 tables glyf lies at 124 and head at 128.
    quint32 offset = 12 + 16u * count;
    QByteArray body;
    qsizetype headOffset = -1;
    for (const Table& table : tables) {
        font.append(table.tag, 4);
        put32(font, checksum(table.data));
        put32(font, offset);
        put32(font, static_cast<quint32>(table.data.size()));
        if (qstrcmp(table.tag, "head") == 0)
            headOffset = offset;
        // Tables start on four-byte boundaries, so the offset advances by the padded size.
        QByteArray data = table.data;
        while (data.size() % 4)
            data.append('\0');
        body.append(data);
        offset += static_cast<quint32>(data.size());
    }
    font.append(body);
    // Brings the sum over the finished file to 0xB1B0AFBA. The directory's checksum of head stays
    // the one taken with a zero field, as the format expects.
    const quint32 adjustment = 0xB1B0AFBA - checksum(font);
    qToBigEndian<quint32>(adjustment, font.data() + headOffset + 8);
    return font;
}

} // namespace

const QByteArray& GlyphlessFont::trueTypeData()
{
    // Initialised on the first call, even when threads race for it; the reference stays valid
    // until the program ends.
    static const QByteArray data = build();
    return data;
}
