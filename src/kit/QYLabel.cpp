/*
 * A label that lets mouse events through and can draw its text raised by means of a drop-shadow
 * effect. Dynamic properties arrive in event(), go through the key table and switch the effect on;
 * later palette changes only recolour it.
 */
#include "kit/QYLabel.h"

#include "kit/IBKeys.h"

#include "foundation/TextUtils.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

QYLabel::QYLabel(QWidget* parent) : QYLabel(QString(), parent)
{
}

QYLabel::QYLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QYLabel::setStringValue(const std::optional<QString>& text)
{
    setText(text.value_or(QString()));
}

bool QYLabel::setValueForUndefinedKey(const QString& key, const QVariant& value)
{
    const QList<IBKeyEntry> table = {
        {{QStringLiteral("shadow"), QStringLiteral("raised")},
         [this](const QVariant& v) {
             // A false value does nothing: it does not take back a raise made earlier.
             if (mura::toBool(v)) {
                 m_raised = true;
                 applyRaised();
             }
         }},
    };
    return handleIBKey(key, value, table);
}

void QYLabel::applyRaised()
{
    // A copy of the text one pixel below it: light on a light window, dark on a dark one.
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    // An existing shadow is reused, so a palette change does not build a new one. The label owns
    // the effect.
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(this);
        effect->setBlurRadius(0);
        effect->setOffset(0, 1);
        setGraphicsEffect(effect);
    }
    // Lightness runs from 0 to 255: a window at 240 takes the Light colour, one at 40 the Shadow
    // colour.
    const bool lightWindow = palette().color(QPalette::Window).lightness() >= 128;
    effect->setColor(palette().color(lightWindow ? QPalette::Light : QPalette::Shadow));
}

bool QYLabel::event(QEvent* event)
{
    QString key;
    QVariant value;
    if (dynamicPropertyKey(this, event, key, value))
        setValueForUndefinedKey(key, value);
    else if (m_raised && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        applyRaised();
    return QLabel::event(event);
}
