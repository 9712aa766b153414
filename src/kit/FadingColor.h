#pragma once

#include <QColor>
#include <QObject>
#include <QVariantAnimation>

#include <optional>

// One colour of a drawn part of a control that changes by fading: the value is the target at once,
// what is drawn follows it over the fade's duration.
class FadingColor : public QObject
{
    Q_OBJECT
public:
    explicit FadingColor(QObject* parent = nullptr);

    // The colour the part has (none before the first one is set).
    std::optional<QColor> value() const { return m_value; }
    // The colour to draw now.
    std::optional<QColor> presented() const;
    bool isFading() const;

    // Fades from the current value to `target` over `seconds`; nothing when the value already is
    // the target. A running fade is replaced.
    void fadeTo(const QColor& target, double seconds);
    // Ends a running fade; the value shows at once.
    void stop();

signals:
    void changed();

private:
    std::optional<QColor> m_value;
    QVariantAnimation m_animation;
};
