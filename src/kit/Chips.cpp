#include "kit/Chips.h"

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

QToolButton* iconButton(const QIcon& icon, const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(14, 14));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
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
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("chip"));
    box->setAttribute(Qt::WA_StyledBackground);
    const QColor fill = taxRateChipBackground();
    box->setStyleSheet(QStringLiteral("#chip { background: rgba(%1,%2,%3,%4); border-radius: 11px; }")
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue())
                           .arg(fill.alphaF()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    return box;
}

QToolButton* removeButton(const QString& text, QWidget* parent)
{
    return iconButton(settingsRemoveIcon(parent ? parent->palette() : QPalette()), text, parent);
}

QToolButton* addButton(const QString& text, QWidget* parent)
{
    return iconButton(settingsAddIcon(parent ? parent->palette() : QPalette()), text, parent);
}

} // namespace Chips
