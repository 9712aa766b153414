/*
 * Judges whether a page is cheap enough to read or draw. Content streams and forms are decoded
 * into a counter that throws once the budget is spent, while images are judged by their stated
 * dimensions alone. One running total covers all the decoded streams of the page. Too much content
 * ends the check at once; an oversized image is only remembered, because content found later may
 * still give the graver verdict. If the structure throws, the verdict rests on what was seen until
 * then.
 */
#include "pdf/PageLimits.h"

#include <qpdf/Pipeline.hh>

#include <exception>
#include <set>
#include <vector>

namespace {

// Counts decoded bytes and stops the decoding once there are too many.
class Counter : public Pipeline
{
public:
    struct Full : std::exception
    {
    };

    // There is no next pipeline: the bytes are counted and dropped, so memory does not grow with
    // the stream.
    explicit Counter(qint64 budget) : Pipeline("page limits", nullptr), m_budget(budget) {}

    void write(unsigned char const*, size_t length) override
    {
        m_count += static_cast<qint64>(length);
        if (m_count > m_budget) {
            // The flag carries the outcome, since decodedWithin catches this exception and those
            // of damaged streams alike.
            full = true;
            throw Full();
        }
    }
    void finish() override {}

    qint64 count() const { return m_count; }
    bool full = false;

private:
    qint64 m_count = 0;
    qint64 m_budget;
};

// Adds the decoded size of one stream to `used`; false once the budget is spent.
bool decodedWithin(QPDFObjectHandle stream, qint64 budget, qint64& used)
{
    // Each stream gets what the earlier ones left: with 40 of 64 MB used, it may expand to 24 MB.
    Counter counter(budget - used);
    try {
        // This level undoes the lossless filters but leaves lossy image data encoded; the last
        // argument silences warnings.
        stream.pipeStreamData(&counter, 0, qpdf_dl_specialized, true);
    } catch (const std::exception&) {
        // A damaged stream counts with what it gave; the reader copes with the rest.
    }
    if (counter.full)
        return false;
    used += counter.count();
    return true;
}

} // namespace

bool PageLimits::isWithinLimits(QPDFObjectHandle page, const Limits& limits)
{
    return check(page, limits) == Verdict::within;
}

PageLimits::Verdict PageLimits::check(QPDFObjectHandle page, const Limits& limits)
{
    bool imageTooLarge = false;
    try {
        qint64 used = 0;
        std::vector<QPDFObjectHandle> contents;
        if (QPDFObjectHandle own = page.getKey("/Contents"); own.isArray()) {
            for (int at = 0; at < own.getArrayNItems(); ++at)
                contents.push_back(own.getArrayItem(at));
        } else {
            contents.push_back(own);
        }
        for (QPDFObjectHandle& stream : contents)
            if (stream.isStream() && !decodedWithin(stream, limits.contentBytes, used))
                return Verdict::contentTooLarge;

        // The page's resources and those of the forms it draws, each form once.
        std::vector<QPDFObjectHandle> resources{page.getKey("/Resources")};
        std::set<QPDFObjGen> seen;
        // A work list instead of recursion, so deeply nested forms cannot exhaust the stack.
        while (!resources.empty()) {
            QPDFObjectHandle dictionary = resources.back();
            resources.pop_back();
            if (!dictionary.isDictionary())
                continue;
            QPDFObjectHandle xobjects = dictionary.getKey("/XObject");
            if (!xobjects.isDictionary())
                continue;
            for (const std::string& key : xobjects.getKeys()) {
                QPDFObjectHandle xobject = xobjects.getKey(key);
                // Without the set, two forms that list each other would keep this loop going for
                // ever.
                if (!xobject.isStream() || (xobject.isIndirect() && !seen.insert(xobject.getObjGen()).second))
                    continue;
                QPDFObjectHandle dict = xobject.getDict();
                QPDFObjectHandle subtype = dict.getKey("/Subtype");
                if (subtype.isNameAndEquals("/Image")) {
                    QPDFObjectHandle width = dict.getKey("/Width");
                    QPDFObjectHandle height = dict.getKey("/Height");
                    if (width.isInteger() && height.isInteger()) {
                        const long long wide = width.getIntValue();
                        const long long high = height.getIntValue();
                        // Dividing avoids a product that could overflow: for 60000 x 60000,
                        // 200,000,000 / 60000 is 3333, and 60000 is above it. 14142 x 14142 just
                        // passes.
                        if (wide < 0 || high < 0 || wide > limits.imagePixels || high > limits.imagePixels
                            || (wide > 0 && high > limits.imagePixels / wide))
                            imageTooLarge = true;
                    }
                } else if (subtype.isNameAndEquals("/Form")) {
                    if (!decodedWithin(xobject, limits.contentBytes, used))
                        return Verdict::contentTooLarge;
                    resources.push_back(dict.getKey("/Resources"));
                }
            }
        }
    } catch (const std::exception&) {
        // Unreadable structure: the reader decides what it can show.
    }
    return imageTooLarge ? Verdict::imageTooLarge : Verdict::within;
}
