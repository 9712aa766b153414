/*
 * Walks the object graph of a binary property list depth first and decides whether expanding it
 * stays within the limits. run() validates the trailer and sizes the per-object tables, then
 * visit() starts at the top object, asks header() for its references and payload, and recurses
 * into the children. Each finished object leaves its expanded node count, payload and height in
 * those tables, so a shared object is added again by arithmetic and not walked again. Failures
 * come back as false or an empty optional with the reason in m_error, which run() turns into a
 * refusal.
 */
#include "foundation/BinaryPropertyListBounds.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kHeaderBytes = 8;
constexpr qsizetype kTrailerBytes = 32;

// What the walk needs of one object: its references and the bytes it copies.
struct ObjectHeader
{
    quint64 refsAt = 0;   // where its list of references begins
    quint64 refCount = 0; // references it holds (a dictionary: keys and values)
    quint64 payload = 0;  // bytes of text or data it copies
};

class Walk
{
public:
    Walk(const QByteArray& bytes, const BinaryPropertyListBounds::Limits& limits) : m_bytes(bytes), m_limits(limits) {}

    Result<void, BinaryPropertyListBounds::Refusal> run()
    {
        const auto size = static_cast<quint64>(m_bytes.size());
        // This test must come first: with at least 40 bytes present, subtracting the trailer size
        // cannot wrap below zero and the trailer reads below stay inside the file.
        if (size < quint64(kHeaderBytes + kTrailerBytes) || !m_bytes.startsWith("bplist00"))
            return fail(QStringLiteral("not a binary property list"));
        const quint64 trailer = size - kTrailerBytes;
        m_offsetSize = byteAt(trailer + 6);
        m_refSize = byteAt(trailer + 7);
        const quint64 objectCount = number(trailer + 8, 8);
        const quint64 top = number(trailer + 16, 8);
        m_tableAt = number(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(QStringLiteral("a damaged trailer"));
        if (objectCount == 0 || top >= objectCount || m_tableAt < quint64(kHeaderBytes) || m_tableAt > trailer)
            return fail(QStringLiteral("a damaged trailer"));
        // The count comes from the file, so it is held to the limit before the four tables below
        // are allocated by it.
        if (objectCount > quint64(m_limits.nodes))
            return fail(QStringLiteral("more than %1 objects").arg(m_limits.nodes), true);
        // Dividing avoids the overflow a product could have: 100 bytes of table with 3-byte
        // offsets hold at most 33 objects. Once this holds, header() can read the entry of any
        // index below m_count.
        if (objectCount > (trailer - m_tableAt) / m_offsetSize)
            return fail(QStringLiteral("an offset table that does not fit the file"));
        m_count = objectCount;
        m_nodes.assign(objectCount, 0);
        m_payload.assign(objectCount, 0);
        m_height.assign(objectCount, 0);
        m_state.assign(objectCount, State::unseen);
        if (!visit(top, 0))
            return fail(m_error, m_pastBound);
        return {};
    }

private:
    enum class State : unsigned char { unseen, open, done };

    static Result<void, BinaryPropertyListBounds::Refusal> fail(const QString& reason, bool pastBound = false)
    {
        return Failure{BinaryPropertyListBounds::Refusal{pastBound, reason}};
    }

    quint8 byteAt(quint64 at) const { return static_cast<quint8>(m_bytes.at(static_cast<qsizetype>(at))); }

    // A big-endian number of `width` bytes; the caller has checked that they are in the file.
    quint64 number(quint64 at, unsigned width) const
    {
        quint64 value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | byteAt(at + i);
        return value;
    }

    // Objects must end where the offset table begins. Comparing with the remaining space keeps a
    // huge length from wrapping around, as at + length could.
    bool within(quint64 at, quint64 length) const { return at <= m_tableAt && length <= m_tableAt - at; }

    // Adds without passing the largest count any bound could allow.
    static qint64 add(qint64 a, qint64 b)
    {
        // Two values of at most a quarter of the range sum without overflow, so totals that grow
        // through many shared references stop at the cap and stay comparable with the limits.
        constexpr qint64 cap = std::numeric_limits<qint64>::max() / 4;
        return std::min(cap, a + std::min(b, cap));
    }

    // Reads the marker and the length, not the contents. An empty result leaves m_pastBound false,
    // so run() reports damage and not a passed bound.
    std::optional<ObjectHeader> header(quint64 index)
    {
        const quint64 entry = m_tableAt + index * m_offsetSize;
        const quint64 at = number(entry, m_offsetSize);
        if (at < quint64(kHeaderBytes) || !within(at, 1)) {
            m_error = QStringLiteral("an object offset outside the file");
            return std::nullopt;
        }
        // The high half names the type, the low half holds a small length: 0xD3 is a dictionary of
        // 3 pairs.
        const quint8 marker = byteAt(at);
        const unsigned kind = marker >> 4;
        const unsigned info = marker & 0x0F;
        quint64 pos = at + 1;
        // The length of texts, data and containers: in the marker, or in an integer after it.
        const auto length = [&]() -> std::optional<quint64> {
            // 0 to 14 is the length itself; 15 announces an integer object. After 0x5F, the bytes
            // 11 01 00 mean width 2 and length 256, and pos moves 3 bytes on to the text.
            if (info != 0x0F)
                return info;
            if (!within(pos, 1) || (byteAt(pos) >> 4) != 0x1 || (byteAt(pos) & 0x0F) > 3) {
                m_error = QStringLiteral("a damaged object length");
                return std::nullopt;
            }
            const unsigned width = 1u << (byteAt(pos) & 0x0F);
            if (!within(pos + 1, width)) {
                m_error = QStringLiteral("a damaged object length");
                return std::nullopt;
            }
            const quint64 value = number(pos + 1, width);
            pos += 1 + width;
            return value;
        };
        ObjectHeader object;
        quint64 unit = 0; // bytes per length unit of a text or data
        switch (kind) {
        case 0x0: // null, flags, fill
        case 0x1: // integers
        case 0x2: // reals
        case 0x3: // dates
        case 0x8: // uids
            return object;
        case 0x4: // data
        case 0x5: // ASCII text
        case 0x7: // UTF-8 text
            unit = 1;
            break;
        case 0x6: // UTF-16 text
            unit = 2;
            break;
        case 0xA:   // array
        case 0xB:   // ordered set
        case 0xC:   // set
        case 0xD: { // dictionary: keys, then values
            const auto count = length();
            if (!count)
                return std::nullopt;
            const quint64 perEntry = kind == 0xD ? 2u * m_refSize : m_refSize;
            // With 2-byte references a dictionary entry takes 4 bytes, so 100 bytes before the
            // table allow at most 25 entries. This limit also keeps the doubling of the count
            // below from overflowing.
            if (*count > (m_tableAt - std::min(pos, m_tableAt)) / perEntry) {
                m_error = QStringLiteral("a container larger than the file");
                return std::nullopt;
            }
            object.refsAt = pos;
            object.refCount = *count * (kind == 0xD ? 2 : 1);
            return object;
        }
        default: m_error = QStringLiteral("an unknown object type"); return std::nullopt;
        }
        const auto count = length();
        if (!count)
            return std::nullopt;
        if (*count > (m_tableAt - std::min(pos, m_tableAt)) / unit) {
            m_error = QStringLiteral("a text or data larger than the file");
            return std::nullopt;
        }
        object.payload = *count * unit;
        return object;
    }

    // Each object is measured once; what it expands to is kept for every further reference.
    bool visit(quint64 index, int level)
    {
        if (index >= m_count) {
            m_error = QStringLiteral("a reference to an object that does not exist");
            return false;
        }
        switch (m_state[index]) {
        case State::open: m_error = QStringLiteral("an object that contains itself"); return false;
        case State::done:
            // An object first met near the top may be referred to again further down, so its
            // stored height is tested at each new level: with a depth of 32, height 5 passes at
            // level 27 and fails at level 28.
            if (level + m_height[index] > m_limits.depth) {
                m_error = QStringLiteral("nested deeper than %1 levels").arg(m_limits.depth);
                m_pastBound = true;
                return false;
            }
            return true;
        case State::unseen: break;
        }
        // Tested before the header is read and the children are visited, which also bounds how
        // deep this method recurses on the call stack.
        if (level > m_limits.depth) {
            m_error = QStringLiteral("nested deeper than %1 levels").arg(m_limits.depth);
            m_pastBound = true;
            return false;
        }
        const auto object = header(index);
        if (!object)
            return false;
        // Set before the children are visited, so that a reference back to this object is
        // recognized as a cycle.
        m_state[index] = State::open;
        qint64 nodes = 1;
        qint64 payload = static_cast<qint64>(object->payload);
        int height = 0;
        for (quint64 i = 0; i < object->refCount; ++i) {
            const quint64 child = number(object->refsAt + i * m_refSize, m_refSize);
            if (!visit(child, level + 1))
                return false;
            // A child is added for each reference to it: an array of ten references to one text
            // counts 11, and an array of ten references to that array counts 1 + 10 * 11 = 111.
            nodes = add(nodes, m_nodes[child]);
            payload = add(payload, m_payload[child]);
            height = std::max(height, m_height[child] + 1);
            // Stops early: the answer is known once a bound is passed.
            if (nodes > m_limits.nodes) {
                m_error =
                    QStringLiteral("more than %1 values once its shared references are expanded").arg(m_limits.nodes);
                m_pastBound = true;
                return false;
            }
            if (payload > m_limits.payloadBytes) {
                m_error = QStringLiteral("more than %1 bytes of texts and data once its shared references are expanded")
                              .arg(m_limits.payloadBytes);
                m_pastBound = true;
                return false;
            }
        }
        // Texts and data have no references and skip the loop, so their own size is tested here.
        if (payload > m_limits.payloadBytes) {
            m_error = QStringLiteral("more than %1 bytes of texts and data").arg(m_limits.payloadBytes);
            m_pastBound = true;
            return false;
        }
        m_state[index] = State::done;
        m_nodes[index] = nodes;
        m_payload[index] = payload;
        m_height[index] = height;
        return true;
    }

    // Both references must outlive the walk; check() runs it within one expression, while its
    // arguments still exist.
    const QByteArray& m_bytes;
    const BinaryPropertyListBounds::Limits& m_limits;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_tableAt = 0;
    quint64 m_count = 0;
    std::vector<qint64> m_nodes;
    std::vector<qint64> m_payload;
    std::vector<int> m_height;
    std::vector<State> m_state;
    QString m_error;
    bool m_pastBound = false;
};

} // namespace

Result<void, BinaryPropertyListBounds::Refusal> BinaryPropertyListBounds::check(const QByteArray& bytes,
                                                                                const Limits& limits)
{
    return Walk(bytes, limits).run();
}
