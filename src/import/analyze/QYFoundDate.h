#pragma once

#include "import/analyze/QYFoundElement.h"

#include <QDateTime>

// A date candidate; its archive adds "date" and "dateString".
class QYFoundDate : public QYFoundElement
{
public:
    QYFoundDate() = default;
    explicit QYFoundDate(const QDateTime& date);

    QDateTime date;
    QString dateString;

    // Orders dates by position: the page counts most (earlier pages weigh more), then the
    // vertical, then the horizontal position. Computed from the current page and box.
    qint64 sortWeight() const;

    QVariant value() const override { return date; }
    void encodeWithCoder(QVariantMap& archive) const override;
    void initWithCoder(const QVariantMap& archive) override;
};
