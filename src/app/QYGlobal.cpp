#include "app/QYGlobal.h"

#include "app/DesktopNotifications.h"
#include "app/ReminderPlan.h"

#include "export/PdfExport.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QLocale>

QYGlobal& QYGlobal::sharedObject()
{
    static QYGlobal instance;
    return instance;
}

const QHash<int, QStringList>& QYGlobal::datePeriodNames()
{
    std::call_once(m_namesOnce, [this] {
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months << QLocale().standaloneMonthName(m);
        m_names.insert(1, months);
        m_names.insert(3, {lc(QStringLiteral("1st quarter")), lc(QStringLiteral("2nd quarter")),
                           lc(QStringLiteral("3rd quarter")), lc(QStringLiteral("4th quarter"))});
        m_names.insert(4, {lc(QStringLiteral("1st trimester")), lc(QStringLiteral("2nd trimester")),
                           lc(QStringLiteral("3rd trimester"))});
        m_names.insert(6, {lc(QStringLiteral("1st semester")), lc(QStringLiteral("2nd semester"))});
    });
    return m_names;
}

QString QYGlobal::titleForDate(const QDate& date, int stepMode)
{
    const QStringList names = datePeriodNames().value(stepMode);
    const int index = (date.month() - 1) / std::max(1, stepMode);
    if (index >= names.size())
        return QString::number(date.year());
    return names.at(index) + QLatin1Char(' ') + QString::number(date.year());
}

QRectF QYGlobal::defaultPaperSize()
{
    return QRectF(QPointF(0, 0), PdfExport::defaultPaperSize());
}

QString QYGlobal::userLibraryFolder(const QString& dataHome, const QString& home)
{
    const QString ownHome = QDir(home).filePath(QStringLiteral(".local/share"));
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return ownHome;
    if (QDir::cleanPath(dataHome).contains(QStringLiteral("/.var/app/")))
        return ownHome;
    return QDir::cleanPath(dataHome);
}

QString QYGlobal::userLibraryFolder()
{
    return userLibraryFolder(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

void QYGlobal::installReminders(UserDefaults& defaults, DesktopNotifications* notifications, const QDateTime& now)
{
    m_notifications = notifications;
    if (notifications)
        notifications->removeAll();
    m_pending.clear();
    if (m_timer)
        m_timer->stop();
    if (!defaults.boolForKey(QStringLiteral("ReminderActive")))
        return;
    m_pending = ReminderPlan::dates(now, static_cast<int>(defaults.integerForKey(QStringLiteral("ReminderPeriod"))),
                                    defaults.integerForKey(QStringLiteral("ReminderEndOf")) != 0);
    armTimer();
}

void QYGlobal::armTimer()
{
    if (m_pending.isEmpty() || !m_notifications)
        return;
    if (!m_timer) {
        m_timer = new QTimer(m_notifications);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, [this] { fire(); });
    }
    // A timer holds at most about 24 days; a long wait is taken in steps of a day.
    const qint64 wait = QDateTime::currentDateTime().msecsTo(m_pending.first());
    m_timer->start(static_cast<int>(std::clamp<qint64>(wait, 0, 24 * 3600 * 1000)));
}

void QYGlobal::fire()
{
    if (!m_pending.isEmpty() && m_pending.first() <= QDateTime::currentDateTime()) {
        m_pending.removeFirst();
        if (m_notifications)
            m_notifications->notify(lc(QStringLiteral("Tabrino")),
                                    lc(QStringLiteral("Are there receipts to be filed?")),
                                    lc(QStringLiteral("Do Begin")), {{QStringLiteral("reminder"), true}});
    }
    armTimer();
}
