#include "import/ocr/MissedInk.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <memory>

namespace {

struct PixDeleter
{
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct BoxaDeleter
{
    void operator()(BOXA* boxa) const { boxaDestroy(&boxa); }
};

int medianHeight(const QList<QRect>& words)
{
    QList<int> heights;
    for (const QRect& word : words)
        if (word.height() > 0)
            heights.append(word.height());
    if (heights.isEmpty())
        return 0;
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

} // namespace

QList<QRect> MissedInk::regions(Pix* binary, const QList<QRect>& words)
{
    if (!binary || pixGetDepth(binary) != 1)
        return {};
    const int height = medianHeight(words);
    if (height < 4)
        return {};
    const int width = static_cast<int>(pixGetWidth(binary));
    const int high = static_cast<int>(pixGetHeight(binary));
    PixPtr rest(pixCopy(nullptr, binary));
    if (!rest)
        return {};
    // A word's box hugs its glyphs; the margin takes the antialiased edges and the accents with it.
    const int margin = std::max(2, height / 6);
    for (const QRect& word : words) {
        const QRect cleared = word.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, width, high));
        if (cleared.isEmpty())
            continue;
        BOX* box = boxCreate(cleared.x(), cleared.y(), cleared.width(), cleared.height());
        pixClearInRect(rest.get(), box);
        boxDestroy(&box);
    }

    // The glyphs of a word, and the words of a phrase, join across gaps of up to about half the
    // text's height.
    const int join = std::max(3, height * 6 / 10) | 1;
    PixPtr joined(pixDilateBrick(nullptr, rest.get(), join, 1));
    if (!joined)
        return {};
    std::unique_ptr<BOXA, BoxaDeleter> boxes(pixConnCompBB(joined.get(), 8));
    if (!boxes)
        return {};

    QList<QRect> found;
    const int count = boxaGetCount(boxes.get());
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0)
            continue;
        // Back from the joined ink to the ink itself.
        const int inset = std::min(join / 2, (w - 1) / 2);
        QRect region(x + inset, y, w - 2 * inset, h);
        // Specks, table rules and frames, logos and pictures are not a line of text.
        if (region.height() < height / 2 || region.height() > height * 5 / 2 || region.width() < height / 3
            || region.width() > width * 9 / 10)
            continue;
        BOX* box = boxCreate(region.x(), region.y(), region.width(), region.height());
        l_int32 ink = 0;
        pixCountPixelsInRect(rest.get(), box, &ink, nullptr);
        boxDestroy(&box);
        const double density = double(ink) / (double(region.width()) * region.height());
        if (density < 0.08 || density > 0.6)
            continue;
        found.append(region);
    }
    std::sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    if (found.size() > kMostRegions)
        found.resize(kMostRegions);
    return found;
}
