#pragma once

#include <QDateTime>
#include <QHash>
#include <QRectF>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <mutex>

class DesktopNotifications;
class UserDefaults;

// The application-wide object for what belongs to no library: the names of calendar periods that
// title groups of documents, the default paper size, and the filing reminders. The desktop's
// notification service cannot deliver at a later time, so the program keeps the six due times and
// shows each reminder when it is due while the program runs.
class QYGlobal
{
public:
    static QYGlobal& sharedObject();

    // Step in months (1, 3, 4, 6) -> the names of that year's periods.
    const QHash<int, QStringList>& datePeriodNames();
    // "<period name> <year>" for the period of the date's month.
    QString titleForDate(const QDate& date, int stepMode);
    // The paper of the user's region in points: Letter in North America, A4 elsewhere.
    static QRectF defaultPaperSize();
    // The user's own data folder: $XDG_DATA_HOME, else ~/.local/share; inside a sandbox whose data
    // folder is one of its own (~/.var/app/<id>/data), the user's real one beside the sandbox's.
    static QString userLibraryFolder();
    static QString userLibraryFolder(const QString& dataHome, const QString& home);

    // Removes the shown reminders and plans the next six from the settings.
    void installReminders(UserDefaults& defaults, DesktopNotifications* notifications,
                          const QDateTime& now = QDateTime::currentDateTime());
    QList<QDateTime> pendingReminders() const { return m_pending; }

private:
    QYGlobal() = default;
    void armTimer();
    void fire();

    std::once_flag m_namesOnce;
    QHash<int, QStringList> m_names;
    QList<QDateTime> m_pending;
    DesktopNotifications* m_notifications = nullptr;
    QTimer* m_timer = nullptr;
};
