#include "support/BinaryPlistWriter.h"

namespace testsupport::bplist {

namespace {

QByteArray be(quint64 value, int width)
{
    QByteArray out(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

} // namespace

QByteArray counted(unsigned char kind, quint64 count)
{
    if (count < 15)
        return QByteArray(1, char(kind << 4 | count));
    return QByteArray(1, char(kind << 4 | 0x0F)) + char(0x13) + be(count, 8);
}

QByteArray zero()
{
    return QByteArray("\x10\x00", 2);
}

QByteArray ascii(const QByteArray& text)
{
    return counted(0x5, quint64(text.size())) + text;
}

QByteArray arrayOf(const std::vector<quint64>& refs)
{
    QByteArray out = counted(0xA, refs.size());
    for (const quint64 ref : refs)
        out += be(ref, 2);
    return out;
}

QByteArray dictOf(const std::vector<quint64>& keys, const std::vector<quint64>& values)
{
    QByteArray out = counted(0xD, keys.size());
    for (const quint64 ref : keys)
        out += be(ref, 2);
    for (const quint64 ref : values)
        out += be(ref, 2);
    return out;
}

QByteArray plist(const std::vector<QByteArray>& objects, quint64 top)
{
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray& object : objects) {
        table += be(quint64(out.size()), 4);
        out += object;
    }
    const quint64 tableAt = quint64(out.size());
    out += table;
    out += QByteArray(6, '\0') + char(4) + char(2) + be(objects.size(), 8) + be(top, 8) + be(tableAt, 8);
    return out;
}

QByteArray repeatedReferences(int levels, int width)
{
    std::vector<QByteArray> objects;
    for (int level = 0; level < levels; ++level)
        objects.push_back(arrayOf(std::vector<quint64>(size_t(width), quint64(level + 1))));
    objects.push_back(zero());
    return plist(objects);
}

} // namespace testsupport::bplist
