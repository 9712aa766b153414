#include "detail/DateStepping.h"

#include <QHash>

std::optional<DateStepping::Step> DateStepping::stepForCommand(const QString& command)
{
    static const QHash<QString, Step> steps = {
        {QStringLiteral("moveUp:"), {1, 0, 0}},
        {QStringLiteral("moveDown:"), {-1, 0, 0}},
        {QStringLiteral("moveToBeginningOfParagraph:"), {0, 1, 0}},
        {QStringLiteral("moveToEndOfParagraph:"), {0, -1, 0}},
        {QStringLiteral("moveToBeginningOfDocument:"), {0, 0, 1}},
        {QStringLiteral("moveToEndOfDocument:"), {0, 0, -1}},
    };
    const auto found = steps.constFind(command);
    if (found == steps.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<DateStepping::Step> DateStepping::stepForKey(int key, Qt::KeyboardModifiers modifiers)
{
    int direction = 0;
    if (key == Qt::Key_Up)
        direction = 1;
    else if (key == Qt::Key_Down)
        direction = -1;
    else
        return std::nullopt;
    const Qt::KeyboardModifiers relevant = modifiers & (Qt::AltModifier | Qt::ControlModifier);
    if (relevant == Qt::NoModifier)
        return Step{direction, 0, 0};
    if (relevant == Qt::AltModifier)
        return Step{0, direction, 0};
    if (relevant == Qt::ControlModifier)
        return Step{0, 0, direction};
    return std::nullopt;
}

QDateTime DateStepping::moved(const QDateTime& date, const Step& step, const QDateTime& now)
{
    if (!date.isValid())
        return now;
    const QDateTime local = date.toLocalTime();
    return local.addYears(step.years).addMonths(step.months).addDays(step.days).toTimeSpec(date.timeSpec());
}
