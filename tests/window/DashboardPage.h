#pragma once

// The dashboard's page as the tests read it: scripts run in it, and whether it has drawn.
#include "window/QYDashboardViewController.h"

#include "support/MainLoop.h"

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace dashboardtest {

// Runs a script in the page and waits for its answer.
inline QVariant evaluate(QYDashboardViewController& view, const QString& script)
{
    QVariant answer;
    bool answered = false;
    view.webView()->page()->runJavaScript(script, [&](const QVariant& value) {
        answer = value;
        answered = true;
    });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return answered; }));
    return answer;
}

// Until the page has drawn what it was given so far and the view shows it: the task after each of
// two frames tells by the page's title (which the page reports without being asked). A request
// made while the page draws nothing yet may never be answered, so it is made again until one is.
inline bool painted(QYDashboardViewController& view)
{
    static int round = 0;
    QWebEnginePage* page = view.webView()->page();
    for (int frame = 0; frame < 2; ++frame) {
        const QString mark = QStringLiteral("painted-%1-").arg(++round);
        bool seen = false;
        const auto connection = QObject::connect(page, &QWebEnginePage::titleChanged, page,
                                                 [&](const QString& title) { seen = seen || title.startsWith(mark); });
        for (int attempt = 0; attempt < 30 && !seen; ++attempt) {
            page->runJavaScript(
                QStringLiteral("requestAnimationFrame(() => setTimeout(() => { document.title = '%1%2'; }, 0))")
                    .arg(mark)
                    .arg(attempt));
            testsupport::pumpUntil([&] { return seen; }, 1000);
        }
        QObject::disconnect(connection);
        if (!seen)
            return false;
    }
    return true;
}

} // namespace dashboardtest
