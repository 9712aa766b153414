/*
 * Archives the base fields of a candidate and measures how near its box stands to another. The
 * derived kinds call the base coder first and then handle their own keys in the same map. The
 * distance is taken along one axis, as the gap between facing edges, and scaled by the page's size
 * on that axis.
 */
#include "import/analyze/QYFoundElement.h"

#include <algorithm>

namespace {

QVariantMap rectArchive(const QRectF& r)
{
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("w"), r.width()},
            {QStringLiteral("h"), r.height()}};
}

QRectF rectFromArchive(const QVariant& value)
{
    const QVariantMap m = value.toMap();
    return QRectF(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
                  m.value(QStringLiteral("w")).toDouble(), m.value(QStringLiteral("h")).toDouble());
}

// Rectangles meet when they share area; as the platform's geometry, empty ones meet nothing.
bool intersects(const QRectF& a, const QRectF& b)
{
    if (a.width() <= 0 || a.height() <= 0 || b.width() <= 0 || b.height() <= 0)
        return false;
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height()
           && b.y() < a.y() + a.height();
}

double gap(double originA, double sizeA, double originB, double sizeB)
{
    // Measures between facing edges: a span at 100 of size 50 and one at 180 are 30 apart.
    // Overlapping spans would come out negative and are raised to 0.
    if (originA == originB)
        return 0;
    const double g = originA < originB ? originB - (originA + sizeA) : originA - (originB + sizeB);
    return std::max(0.0, g);
}

double score(double g, double pageSize)
{
    // Contact gives 0, not 1, so the value jumps down once the gap closes. A gap of 30 on a page
    // of 600 gives 0.95; without a page size, a real gap counts as 1.
    if (g == 0)
        return 0.0;
    if (pageSize == 0)
        return 1.0;
    return 1 - std::min(1.0, std::max(0.0, g / pageSize));
}

} // namespace

QYFoundElement::QYFoundElement(const QString& text) : string(text)
{
}

void QYFoundElement::encodeWithCoder(QVariantMap& archive) const
{
    archive.insert(QStringLiteral("page"), page);
    archive.insert(QStringLiteral("pageBox"), rectArchive(pageBox));
    archive.insert(QStringLiteral("bbox"), rectArchive(bbox));
    archive.insert(QStringLiteral("userInfo"), userInfo);
    archive.insert(QStringLiteral("string"), string);
    archive.insert(QStringLiteral("key"), key);
}

void QYFoundElement::initWithCoder(const QVariantMap& archive)
{
    // A missing key yields 0, an empty text or an empty box. Fields outside the archive, such as
    // `bold` or `range`, keep what they had.
    page = archive.value(QStringLiteral("page")).toLongLong();
    pageBox = rectFromArchive(archive.value(QStringLiteral("pageBox")));
    bbox = rectFromArchive(archive.value(QStringLiteral("bbox")));
    userInfo = archive.value(QStringLiteral("userInfo"));
    string = archive.value(QStringLiteral("string")).toString();
    key = archive.value(QStringLiteral("key")).toString();
}

double QYFoundElement::normalizedDistanceToRect(const QRectF& r) const
{
    const QRectF& b = bbox;
    double gx = 0;
    double gy = 0;
    // Overlapping boxes keep both gaps at 0 and so score 0 below.
    if (!intersects(b, r)) {
        gx = gap(b.x(), b.width(), r.x(), r.width());
        gy = gap(b.y(), b.height(), r.y(), r.height());
    }
    // Unit-wide bands at x 0 leave just the vertical extents to compare, which tells whether the
    // boxes share a line. The next test does the same for columns.
    if (intersects(QRectF(0, r.y(), 1, r.height()), QRectF(0, b.y(), 1, b.height())))
        return score(gx, pageBox.width());
    if (intersects(QRectF(r.x(), 0, r.width(), 1), QRectF(b.x(), 0, b.width(), 1)))
        return score(gy, pageBox.height());
    return -1.0;
}
