#include "kit/Chips.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

namespace {

QIcon circleIcon(const QPalette& palette, bool plus)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette.color(QPalette::WindowText), size / 12.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const double inset = size / 10.0;
        painter.drawEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
        const double c = size / 2.0;
        const double arm = size * (plus ? 0.24 : 0.18);
        if (plus) {
            painter.drawLine(QPointF(c - arm, c), QPointF(c + arm, c));
            painter.drawLine(QPointF(c, c - arm), QPointF(c, c + arm));
        } else {
            painter.drawLine(QPointF(c - arm, c - arm), QPointF(c + arm, c + arm));
            painter.drawLine(QPointF(c - arm, c + arm), QPointF(c + arm, c - arm));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A capsule painted in the chip colour, as round as its height allows.
class Capsule : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Chips::taxRateChipBackground());
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// A flat button whose circle icon is drawn again in the text colour when the palette changes.
class ChipButton : public QToolButton
{
public:
    ChipButton(bool plus, QWidget* parent) : QToolButton(parent), m_plus(plus) { setIcon(circleIcon(palette(), plus)); }

protected:
    void changeEvent(QEvent* event) override
    {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            setIcon(circleIcon(palette(), m_plus));
    }

private:
    bool m_plus;
};

QToolButton* iconButton(bool plus, const QString& text, QWidget* parent)
{
    auto* button = new ChipButton(plus, parent);
    button->setAutoRaise(true);
    button->setFixedSize(QSize(18, 18));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

namespace Chips {

QColor taxRateChipBackground()
{
    static const QColor fill = [] {
        QColor gray(Qt::gray);
        gray.setAlphaF(0.2f);
        return gray;
    }();
    return fill;
}

QIcon settingsRemoveIcon(const QPalette& palette)
{
    return circleIcon(palette, false);
}

QIcon settingsAddIcon(const QPalette& palette)
{
    return circleIcon(palette, true);
}

QWidget* makeChip(QWidget* parent)
{
    auto* box = new Capsule(parent);
    box->setObjectName(QStringLiteral("chip"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    return box;
}

QToolButton* removeButton(const QString& text, QWidget* parent)
{
    return iconButton(false, text, parent);
}

QToolButton* addButton(const QString& text, QWidget* parent)
{
    return iconButton(true, text, parent);
}

void makeBare(QWidget* field)
{
    // Only the base is set: the other colours still follow the window's palette.
    QPalette own = field->palette();
    own.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(own);
    field->setAutoFillBackground(false);
}

} // namespace Chips
