#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class DashboardReceiptCache;
class QCheckBox;
class QPushButton;
class QWebEngineView;
class QYTabrinoLibrary;

// The right pane over several documents, or over every listed one when none is selected: the sums
// of their receipts in the dashboard page (built into the program, shown in a web view that reaches
// nothing but itself), with buttons to print it and to hand the documents to the export, the
// report and the tax program. The summary is made off the main thread and handed to the page only
// when it changed.
class QYDashboardViewController : public QWidget
{
    Q_OBJECT

public:
    explicit QYDashboardViewController(QWidget* parent = nullptr);
    ~QYDashboardViewController() override;

    // The documents to sum (uids) and the list's title; a new set is summed at once.
    void setRepresentedObject(const std::weak_ptr<QYTabrinoLibrary>& library, const QString& title,
                              const QStringList& uids);
    QStringList selectedObjects() const { return m_uids; }
    void updateValuesInWebView();

    bool dashboardAmountsNet() const;
    void setDashboardAmountsNet(bool net);

    QWebEngineView* webView() const { return m_webView; }
    bool isPageLoaded() const { return m_loaded; }
    // The text the page was last given.
    QString lastJson() const { return m_prevJSONString; }

signals:
    // The page shows a new summary (its text).
    void summaryShown(const QString& json);
    void exportRequested(const QStringList& uids);
    void reportRequested(const QStringList& uids);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The web view and its page, made when the dashboard is first shown.
    void ensurePage();
    void deliver(quint64 generation, const QString& json);
    void doPrint();
    // Hands a German VAT pre-declaration of the documents to the tax program, after the disclaimer.
    void doTax();
    bool isDark() const;

    QWebEngineView* m_webView = nullptr;
    QCheckBox* m_net = nullptr;
    QPushButton* m_taxButton = nullptr;
    std::weak_ptr<QYTabrinoLibrary> m_library;
    QString m_title;
    QStringList m_uids;
    QString m_prevJSONString;
    bool m_loaded = false;
    bool m_needsUpdate = false;
    bool m_updateQueued = false;
    // A newer computation makes the older ones stop and their results go unshown.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    QList<int> m_observers;
    // The receipts of the library's live documents between selections.
    std::shared_ptr<DashboardReceiptCache> m_receiptCache;
};
