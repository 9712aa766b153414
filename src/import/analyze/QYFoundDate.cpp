/*
 * Weighs a date by its place in the document and adds its two fields to the base element's
 * archive.
 */
#include "import/analyze/QYFoundDate.h"

QYFoundDate::QYFoundDate(const QDateTime& value) : date(value)
{
}

qint64 QYFoundDate::sortWeight() const
{
    // One page counts 10,000,000, as much as 1000 units of y. Page 1, y 700, x 50 gives
    // 99,997,000,050.
    const double weight = ((10000.0 - static_cast<double>(page)) * 10000.0) * 1000.0 + 10000.0 * bbox.y() + bbox.x();
    return static_cast<qint64>(weight);
}

void QYFoundDate::encodeWithCoder(QVariantMap& archive) const
{
    QYFoundElement::encodeWithCoder(archive);
    archive.insert(QStringLiteral("date"), date);
    archive.insert(QStringLiteral("dateString"), dateString);
}

void QYFoundDate::initWithCoder(const QVariantMap& archive)
{
    QYFoundElement::initWithCoder(archive);
    date = archive.value(QStringLiteral("date")).toDateTime();
    dateString = archive.value(QStringLiteral("dateString")).toString();
}
