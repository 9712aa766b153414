#pragma once

#include "kit/FadingColor.h"
#include "kit/FlatButtonLayout.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

// A push or toggle button drawn as flat colour fields: a fill with a border with rounded corners,
// an icon shown in a colour through the image's shape, a title, and an optional glow. Every look
// has an off and an on value; a change of state fades the colours over a set duration. No colour
// shows until one is set or the state changes. While pressed it shows the opposite state;
// `clicked` is emitted once when the press ends on the button.
class FlatButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
    Q_PROPERTY(double onAnimationDuration READ onAnimationDuration WRITE setOnAnimationDuration)
    Q_PROPERTY(double offAnimationDuration READ offAnimationDuration WRITE setOffAnimationDuration)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius)
    Q_PROPERTY(float glowOpacity READ glowOpacity WRITE setGlowOpacity)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
    Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
public:
    using ImagePosition = FlatButtonLayout::ImagePosition;

    explicit FlatButton(QWidget* parent = nullptr);
    ~FlatButton() override;

    // 0 off, 1 on.
    int state() const { return m_state; }
    // Sets the state and its colours; nothing when it already is as asked.
    void switchState(bool on);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    // An icon is drawn `size` large at the pixel ratio of the screen it is on; a pixmap at its
    // own size. The alternate image (shown in the on state) takes the image's place and size.
    void setImage(const QIcon& image, QSize size);
    void setImage(const QPixmap& image);
    void setAlternateImage(const QIcon& image);
    QIcon image() const { return m_image; }
    QIcon alternateImage() const { return m_alternateImage; }
    void setImagePosition(ImagePosition position);
    ImagePosition imagePosition() const { return m_imagePosition; }

    // Once the button is built from its .ui file: leaving the button while pressed reverts the
    // state (a button made in code does not watch the pointer).
    void awakeFromNib();

    bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    double onAnimationDuration() const { return m_onAnimationDuration; }
    void setOnAnimationDuration(double seconds) { m_onAnimationDuration = seconds; }
    double offAnimationDuration() const { return m_offAnimationDuration; }
    void setOffAnimationDuration(double seconds) { m_offAnimationDuration = seconds; }
    double glowRadius() const { return m_glowRadius; }
    void setGlowRadius(double radius);
    float glowOpacity() const { return m_glowOpacity; }
    void setGlowOpacity(float opacity);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    QColor activeBorderColor() const { return m_activeBorderColor; }
    void setActiveBorderColor(const QColor& color);
    QColor buttonColor() const { return m_buttonColor; }
    void setButtonColor(const QColor& color);
    QColor activeButtonColor() const { return m_activeButtonColor; }
    void setActiveButtonColor(const QColor& color);
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& color);
    QColor activeIconColor() const { return m_activeIconColor; }
    void setActiveIconColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor activeTextColor() const { return m_activeTextColor; }
    void setActiveTextColor(const QColor& color);

    // Where the parts are drawn, and their colours (for the controls built on it, and tests).
    QRectF iconFrame() const { return m_iconFrame; }
    QRectF titleFrame() const { return m_titleFrame; }
    const FadingColor& fill() const { return m_fill; }
    const FadingColor& border() const { return m_border; }
    const FadingColor& icon() const { return m_icon; }
    const FadingColor& alternateIcon() const { return m_alternateIcon; }
    const FadingColor& glow() const { return m_glow; }
    std::optional<QColor> titleColor() const { return m_titleColor; }
    bool isFading() const;

    QSize sizeHint() const override;

protected:
    void applyTitle();
    void layoutContent();
    void applyImages();
    void stopLayerAnimations();
    void applyColors(bool on);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void reapplyColors() { applyColors(m_state == 1); }
    void assignColor(QColor& member, const QColor& color);
    void mouseEntered();
    void mouseExited();

    bool m_mouseDown = false;
    bool m_tracksPointer = false;
    bool m_pointerInside = false;
    int m_state = 0;
    bool m_momentary = true;
    double m_onAnimationDuration = 0;
    double m_offAnimationDuration = 0.1;
    double m_glowRadius = 0;
    float m_glowOpacity = 0;
    double m_cornerRadius = 4;
    double m_borderWidth = 1;
    QColor m_borderColor = QColor::fromRgbF(1 / 3.f, 1 / 3.f, 1 / 3.f);
    QColor m_activeBorderColor = Qt::white;
    QColor m_buttonColor = Qt::white;
    QColor m_activeButtonColor = Qt::white;
    QColor m_iconColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeIconColor = Qt::black;
    QColor m_textColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeTextColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

    QPixmap pixmapOf(const QIcon& image) const;

    QIcon m_image;
    QSize m_imageSize;
    QIcon m_alternateImage;
    ImagePosition m_imagePosition = FlatButtonLayout::NoImage;
    QRectF m_iconFrame;
    QRectF m_titleFrame;
    FadingColor m_fill;
    FadingColor m_border;
    FadingColor m_icon;
    FadingColor m_alternateIcon;
    FadingColor m_glow;
    std::optional<QColor> m_titleColor;
};
