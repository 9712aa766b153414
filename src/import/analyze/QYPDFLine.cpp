/*
 * Guards a line's text, range and box with one mutex per object. Getters return copies, so no
 * caller holds a reference into guarded data. Two getter calls in a row are two separate reads,
 * and a setter on another thread may come between them.
 */
#include "import/analyze/QYPDFLine.h"

QYPDFLine::QYPDFLine(const QString& string, Range range, const QRectF& bbox)
    : m_string(string), m_range(range), m_bbox(bbox)
{
}

QYPDFLine::QYPDFLine(const QYPDFLine& other)
{
    // Locking the source is enough, as no other thread can know the new object yet.
    std::lock_guard lock(other.m_mutex);
    m_string = other.m_string;
    m_range = other.m_range;
    m_bbox = other.m_bbox;
}

QYPDFLine& QYPDFLine::operator=(const QYPDFLine& other)
{
    // Locking one mutex twice is undefined, hence the self test. scoped_lock takes both without
    // deadlock even when two threads assign in opposite directions.
    if (this != &other) {
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_string = other.m_string;
        m_range = other.m_range;
        m_bbox = other.m_bbox;
    }
    return *this;
}

QString QYPDFLine::string() const
{
    std::lock_guard lock(m_mutex);
    return m_string;
}

void QYPDFLine::setString(const QString& string)
{
    std::lock_guard lock(m_mutex);
    m_string = string;
}

QYPDFLine::Range QYPDFLine::range() const
{
    std::lock_guard lock(m_mutex);
    return m_range;
}

void QYPDFLine::setRange(Range range)
{
    std::lock_guard lock(m_mutex);
    m_range = range;
}

QRectF QYPDFLine::bbox() const
{
    std::lock_guard lock(m_mutex);
    return m_bbox;
}

void QYPDFLine::setBBox(const QRectF& bbox)
{
    std::lock_guard lock(m_mutex);
    m_bbox = bbox;
}

QString QYPDFLine::boxText() const
{
    // Goes through the getter without holding the lock, because the mutex is not recursive.
    const QRectF b = bbox();
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height());
}

QString QYPDFLine::rangeText() const
{
    const Range r = range();
    return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
}
