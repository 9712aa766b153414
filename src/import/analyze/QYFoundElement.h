#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// One span of recognised text on a page that the analysis offers as a candidate value (a date, an
// amount, a term, an IBAN, an identifier, a VAT id): its text, page, boxes and font traits. The
// kinds derive from it. Elements hold data only.
//
// The archived form is a map with the keys of the keyed archive: "page", "pageBox", "bbox",
// "userInfo", "string" and "key" for the base; each kind adds its own.
class QYFoundElement
{
public:
    struct Range
    {
        quint64 location = 0;
        quint64 length = 0;
        bool operator==(const Range&) const = default;
    };

    QYFoundElement() = default;
    explicit QYFoundElement(const QString& string);
    virtual ~QYFoundElement() = default;

    bool ocr = false;
    bool landscape = false;
    bool letter = false;
    bool bold = false;
    qint64 page = 0;
    QString string;
    QString key;
    QVariant userInfo;
    std::shared_ptr<QVariantMap> debugInfo;
    double fontSize = 0;
    qint64 weightOfFont = 0;
    Range range;
    QRectF bbox;
    QRectF pageBox;

    bool isOcr() const { return ocr; }
    bool isLandscape() const { return landscape; }
    bool isLetter() const { return letter; }

    // The element's value; none for the base.
    virtual QVariant value() const { return {}; }
    QVariant fontSizeValue() const { return fontSize; }
    QVariant fontBoldValue() const { return bold; }

    // Writes the archived fields into `archive`; reading starts from a fresh element.
    virtual void encodeWithCoder(QVariantMap& archive) const;
    virtual void initWithCoder(const QVariantMap& archive);

    // How near `rect` stands to the box: near 1 for a close neighbour on the same line or in the
    // same column, falling towards 0 with the distance relative to the page, 0 for boxes that
    // overlap or touch, -1 for boxes that share neither line nor column.
    double normalizedDistanceToRect(const QRectF& rect) const;
};
