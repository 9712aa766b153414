#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The text found on pages, as plain values: positioned runs of text ("items") with a box, grouped
// into pages that know their own size, grouped into a document. Every field is optional and absent
// until set; absent is not the same as an empty text, zero or an empty list. The JSON form uses the
// field names as keys, leaves absent fields out and never writes null.
//
// Boxes have their origin at the top-left corner of the page: y is the distance from the top of the
// page down to the box's top edge. Pages read from a PDF's text layer measure in points and their
// size is the media box; pages from text recognition measure in pixels of the recognised image.

struct SmartFoundBox
{
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> w;
    std::optional<double> h;

    SmartFoundBox() = default;
    // From a rectangle (origin, width, height). With `reverse` the y axis is turned over within a
    // space of imageSize's height (0 without one): y = H - rect.y - rect.height. The formula is its
    // own inverse, so it turns bottom-left rectangles into top-left boxes and back.
    SmartFoundBox(const QRectF& rect, bool reverse, std::optional<QSizeF> imageSize = std::nullopt);
    // The rectangle (x, y, w, h) unflipped; nothing unless all four are present.
    std::optional<QRectF> cgRect() const;

    bool operator==(const SmartFoundBox&) const = default;
};

struct SmartFoundSize
{
    std::optional<double> h;
    std::optional<double> w;

    SmartFoundSize() = default;
    explicit SmartFoundSize(const QSizeF& size);
    SmartFoundSize(double width, double height);
    // (w, h); nothing unless both are present.
    std::optional<QSizeF> cgSize() const;

    bool operator==(const SmartFoundSize&) const = default;
};

struct SmartFoundFont
{
    std::optional<QString> name;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<bool> caps;
    std::optional<bool> italic;
    std::optional<bool> mono;
    std::optional<bool> serif;
    std::optional<bool> underline;

    bool operator==(const SmartFoundFont&) const = default;
};

struct SmartFoundItem
{
    std::optional<SmartFoundBox> box;
    std::optional<SmartFoundFont> font;
    std::optional<QString> text;
    // Carried through the JSON form unchanged; nothing else sets or reads it.
    std::optional<double> bl;
    // Recognition confidence of the word, 0 to 1.
    std::optional<double> cf;

    SmartFoundItem() = default;
    SmartFoundItem(const QString& text, const SmartFoundBox& box);

    bool operator==(const SmartFoundItem&) const = default;
};

struct SmartFoundPage
{
    std::optional<SmartFoundSize> size;
    std::optional<QList<SmartFoundItem>> items;
    std::optional<QList<SmartFoundFont>> fonts;
    // The resolution of the scan the page is, whose words are then a recognised text layer.
    std::optional<double> dpi;

    SmartFoundPage() = default;
    explicit SmartFoundPage(const SmartFoundSize& size);

    // Nothing, after the warning "Thrown error: ...", when the bytes are no JSON object of a page.
    static std::optional<SmartFoundPage> from(const QByteArray& jsonData);
    // Pretty: indented, keys sorted, "/" plain. Compact: no white space, "/" written as "\/".
    // Nothing, after the warning "Thrown error: ...", when a number is infinite or not a number.
    std::optional<QByteArray> toData(bool pretty = false) const;
    // The text of toData(pretty:); "{}" when there is none.
    QString toJSONString(bool pretty = false) const;

    bool operator==(const SmartFoundPage&) const = default;
};

struct SmartFoundDocument
{
    std::optional<QString> author;
    std::optional<QString> creator;
    // "pdf" for documents built from a PDF.
    std::optional<QString> source;
    std::optional<QString> text;
    std::optional<QList<SmartFoundPage>> pages;

    static std::optional<SmartFoundDocument> from(const QByteArray& jsonData);
    std::optional<QByteArray> toData(bool pretty = false) const;
    QString toJSONString(bool pretty = false) const;

    bool operator==(const SmartFoundDocument&) const = default;
};

struct SmartFoundFeature
{
    std::optional<SmartFoundBox> box;
    std::optional<double> score;
    std::optional<QString> string;
    std::optional<QString> type;

    bool operator==(const SmartFoundFeature&) const = default;
};

struct SmartFoundExtraction
{
    std::optional<QList<SmartFoundFeature>> features;
    std::optional<QString> text;

    static std::optional<SmartFoundExtraction> from(const QByteArray& jsonData);
    std::optional<QByteArray> toData(bool pretty = false) const;
    QString toJSONString(bool pretty = false) const;

    bool operator==(const SmartFoundExtraction&) const = default;
};
