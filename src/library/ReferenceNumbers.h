#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class SettingsSchema;

// Running reference numbers of confirmed documents: the shared settings hold a template and the
// counter the next number uses, so every computer continues the same sequence once the settings
// have synced.
class ReferenceNumbers
{
public:
    // The number the next confirmed document would get: the template of `settings` evaluated
    // with "counter" (the counter, 1 without settings) and "today" (`now`); "" when it yields nothing.
    static QString nextReferenceNumber(const SettingsSchema* settings,
                                       const QDateTime& now = QDateTime::currentDateTime());

    // Advances the counter by one and saves through `save`. A counter at the largest value is
    // not advanced (logged). False when nothing was stored (no settings, or the refusal).
    static bool advance(SettingsSchema* settings, const std::function<void()>& save);

    static qint64 counter(const SettingsSchema* settings);
};
