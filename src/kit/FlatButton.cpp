#include "kit/FlatButton.h"

#include "kit/ImageDrawing.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover, false);
    for (FadingColor* part : {&m_fill, &m_border, &m_icon, &m_alternateIcon, &m_glow})
        connect(part, &FadingColor::changed, this, qOverload<>(&QWidget::update));
    applyTitle();
    applyImages();
}

FlatButton::~FlatButton() = default;

void FlatButton::awakeFromNib()
{
    m_tracksPointer = true;
}

void FlatButton::switchState(bool on)
{
    if (m_state == (on ? 1 : 0))
        return;
    m_state = on ? 1 : 0;
    applyColors(on);
}

void FlatButton::setTitle(const QString& title)
{
    setText(title);
    applyTitle();
}

void FlatButton::setImage(const QIcon& image, QSize size)
{
    m_image = image;
    m_imageSize = size;
    applyImages();
}

void FlatButton::setImage(const QPixmap& image)
{
    setImage(QIcon(image), image.deviceIndependentSize().toSize());
}

void FlatButton::setAlternateImage(const QIcon& image)
{
    m_alternateImage = image;
    applyImages();
}

QPixmap FlatButton::pixmapOf(const QIcon& image) const
{
    return image.isNull() ? QPixmap() : image.pixmap(m_imageSize, devicePixelRatioF());
}

void FlatButton::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    layoutContent();
}

void FlatButton::setMomentary(bool momentary)
{
    m_momentary = momentary;
    reapplyColors();
}

void FlatButton::setGlowRadius(double radius)
{
    m_glowRadius = radius;
    reapplyColors();
}

void FlatButton::setGlowOpacity(float opacity)
{
    m_glowOpacity = opacity;
    reapplyColors();
}

void FlatButton::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void FlatButton::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void FlatButton::assignColor(QColor& member, const QColor& color)
{
    member = color;
    reapplyColors();
}

void FlatButton::setBorderColor(const QColor& color)
{
    assignColor(m_borderColor, color);
}

void FlatButton::setActiveBorderColor(const QColor& color)
{
    assignColor(m_activeBorderColor, color);
}

void FlatButton::setButtonColor(const QColor& color)
{
    assignColor(m_buttonColor, color);
}

void FlatButton::setActiveButtonColor(const QColor& color)
{
    assignColor(m_activeButtonColor, color);
}

void FlatButton::setIconColor(const QColor& color)
{
    assignColor(m_iconColor, color);
}

void FlatButton::setActiveIconColor(const QColor& color)
{
    assignColor(m_activeIconColor, color);
}

void FlatButton::setTextColor(const QColor& color)
{
    assignColor(m_textColor, color);
}

void FlatButton::setActiveTextColor(const QColor& color)
{
    assignColor(m_activeTextColor, color);
}

bool FlatButton::isFading() const
{
    for (const FadingColor* part : {&m_fill, &m_border, &m_icon, &m_alternateIcon, &m_glow})
        if (part->isFading())
            return true;
    return false;
}

QSize FlatButton::sizeHint() const
{
    const QSizeF title = m_titleFrame.size();
    const QSizeF icon = m_iconFrame.size();
    const bool stacked =
        m_imagePosition == FlatButtonLayout::ImageAbove || m_imagePosition == FlatButtonLayout::ImageBelow;
    const double w = stacked ? std::max(title.width(), icon.width()) : title.width() + icon.width() + 6;
    const double h = stacked ? title.height() + icon.height() + 6 : std::max(title.height(), icon.height());
    return QSize(static_cast<int>(std::ceil(w)) + 16, static_cast<int>(std::ceil(h)) + 8);
}

void FlatButton::applyTitle()
{
    m_titleFrame.setSize(QFontMetricsF(font()).size(Qt::TextSingleLine, text()));
    layoutContent();
    updateGeometry();
}

void FlatButton::applyImages()
{
    if (m_image.isNull())
        return;
    m_iconFrame = QRectF(QPointF(0, 0), QSizeF(m_imageSize));
    layoutContent();
    updateGeometry();
}

void FlatButton::layoutContent()
{
    const auto layout = FlatButtonLayout::compute(m_imagePosition, QSizeF(size()), m_titleFrame.size(),
                                                  m_iconFrame.size(), m_iconFrame.topLeft());
    m_iconFrame.moveTopLeft(layout.iconOrigin);
    m_titleFrame.moveTopLeft(layout.titleOrigin);
    update();
}

void FlatButton::stopLayerAnimations()
{
    for (FadingColor* part : {&m_fill, &m_border, &m_icon, &m_alternateIcon, &m_glow})
        part->stop();
}

void FlatButton::applyColors(bool on)
{
    stopLayerAnimations();
    const double duration = on ? m_onAnimationDuration : m_offAnimationDuration;
    m_fill.fadeTo(on ? m_activeButtonColor : m_buttonColor, duration);
    m_border.fadeTo(on ? m_activeBorderColor : m_borderColor, duration);
    m_titleColor = on ? m_activeTextColor : m_textColor;
    if (!m_alternateImage.isNull()) {
        m_icon.fadeTo(on ? QColor(Qt::transparent) : m_iconColor, duration);
        m_alternateIcon.fadeTo(on ? m_activeIconColor : QColor(Qt::transparent), duration);
    } else {
        m_icon.fadeTo(on ? m_activeIconColor : m_iconColor, duration);
    }
    if (m_glowRadius > 0 && m_glowOpacity > 0)
        m_glow.fadeTo(on ? m_activeIconColor : QColor(Qt::transparent), duration);
    update();
}

namespace {

bool visible(const std::optional<QColor>& color)
{
    return color && color->alpha() > 0;
}

} // namespace

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const auto fill = m_fill.presented();
    const auto border = m_border.presented();
    const double inset = visible(border) ? m_borderWidth / 2 : 0;
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = std::max(0.0, m_cornerRadius - inset);
    if (visible(fill)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*fill);
        painter.drawRoundedRect(frame, radius, radius);
    }
    if (visible(border) && m_borderWidth > 0) {
        painter.setPen(QPen(*border, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, radius, radius);
    }

    // The glow is the content's shape in the glow colour, spread around it.
    const auto glow = m_glow.presented();
    if (visible(glow) && m_glowRadius > 0 && m_glowOpacity > 0 && !m_image.isNull()) {
        const QPixmap shape = imageWithColor(pixmapOf(m_image), *glow);
        painter.save();
        painter.setOpacity(painter.opacity() * m_glowOpacity / 4);
        for (int step = 0; step < 8; ++step) {
            const double angle = step * std::numbers::pi / 4;
            const QPointF offset(std::cos(angle) * m_glowRadius / 2, std::sin(angle) * m_glowRadius / 2);
            painter.drawPixmap(m_iconFrame.translated(offset), shape, QRectF(QPointF(0, 0), QSizeF(shape.size())));
        }
        painter.restore();
    }

    const auto drawIcon = [&](const QIcon& icon, const std::optional<QColor>& color) {
        const QPixmap image = pixmapOf(icon);
        if (!image.isNull() && visible(color))
            painter.drawPixmap(m_iconFrame, imageWithColor(image, *color), QRectF(QPointF(0, 0), QSizeF(image.size())));
    };
    drawIcon(m_image, m_icon.presented());
    drawIcon(m_alternateImage, m_alternateIcon.presented());

    if (!text().isEmpty()) {
        painter.setPen(m_titleColor.value_or(palette().color(QPalette::ButtonText)));
        painter.setFont(font());
        painter.drawText(m_titleFrame, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    }
}

void FlatButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    layoutContent();
}

void FlatButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyTitle();
    else if (event->type() == QEvent::EnabledChange)
        // A disabled button lets clicks through to what lies behind it.
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    m_mouseDown = true;
    m_pointerInside = true;
    switchState(m_state == 0);
}

void FlatButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracksPointer || !(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (inside == m_pointerInside)
        return;
    m_pointerInside = inside;
    if (inside)
        mouseEntered();
    else
        mouseExited();
}

void FlatButton::mouseEntered()
{
    if (m_mouseDown)
        switchState(m_state == 0);
}

void FlatButton::mouseExited()
{
    if (!m_mouseDown)
        return;
    switchState(m_state == 0);
    m_mouseDown = false;
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    m_mouseDown = false;
    if (m_momentary)
        switchState(m_state == 0);
    emit clicked(m_state == 1);
}
