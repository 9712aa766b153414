#pragma once

#include <QRectF>
#include <QString>

#include <mutex>

// One line of a page's text: its normalised text, its range in the page text and its box in page
// coordinates (origin at the bottom left). Its fields may be read and set from any thread.
class QYPDFLine
{
public:
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };

    QYPDFLine() = default;
    QYPDFLine(const QString& string, Range range, const QRectF& bbox);
    QYPDFLine(const QYPDFLine& other);
    QYPDFLine& operator=(const QYPDFLine& other);

    QString string() const;
    void setString(const QString& string);
    Range range() const;
    void setRange(Range range);
    QRectF bbox() const;
    void setBBox(const QRectF& bbox);

    // The text forms of the box and the range that the line's attributed text carries under
    // "QYPDFLineBox" and "QYPDFLineRange": "{{x, y}, {w, h}}" and "{location, length}".
    QString boxText() const;
    QString rangeText() const;

private:
    mutable std::mutex m_mutex;
    QString m_string;
    Range m_range;
    QRectF m_bbox;
};
