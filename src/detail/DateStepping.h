#pragma once

#include <QDateTime>
#include <QString>
#include <Qt>

#include <optional>

// How the date fields step their date from the keyboard: Up and Down by a day, with Alt by a
// month, with Ctrl by a year (calendar arithmetic in the user's time zone).
class DateStepping
{
public:
    struct Step
    {
        int days = 0;
        int months = 0;
        int years = 0;
        bool operator==(const Step&) const = default;
    };

    // The step of a text command ("moveUp:", "moveToBeginningOfParagraph:", ...); nothing for others.
    static std::optional<Step> stepForCommand(const QString& command);
    // The step of an arrow key with its modifiers; nothing for other keys.
    static std::optional<Step> stepForKey(int key, Qt::KeyboardModifiers modifiers);

    // The date moved by the step; an empty date becomes `now`, unmoved.
    static QDateTime moved(const QDateTime& date, const Step& step, const QDateTime& now);
};
