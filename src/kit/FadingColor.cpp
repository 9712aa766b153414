#include "kit/FadingColor.h"

#include <cmath>

FadingColor::FadingColor(QObject* parent) : QObject(parent)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &FadingColor::changed);
}

std::optional<QColor> FadingColor::presented() const
{
    if (isFading())
        return m_animation.currentValue().value<QColor>();
    return m_value;
}

bool FadingColor::isFading() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

void FadingColor::fadeTo(const QColor& target, double seconds)
{
    if (m_value && *m_value == target)
        return;
    const QColor from = presented().value_or(QColor(Qt::transparent));
    m_animation.stop();
    m_value = target;
    const int ms = static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000));
    if (ms > 0) {
        m_animation.setStartValue(from);
        m_animation.setEndValue(target);
        m_animation.setDuration(ms);
        m_animation.start();
    }
    emit changed();
}

void FadingColor::stop()
{
    if (!isFading())
        return;
    m_animation.stop();
    emit changed();
}
