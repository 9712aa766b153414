#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QActionGroup;
class QStackedWidget;
class QToolBar;
class UserDefaults;

// The application settings window: a tool bar of panes (General, OCR and, where the "Debug"
// setting is on, Debug) over the selected pane. Every control writes its user default at once;
// there is no OK or Apply. Made once per process: closing hides it, and it opens again on the
// pane chosen last, where it was. Main thread.
class AppSettingsWindow : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool debug = false;                    // the Debug pane is offered
        QStringList languages;                 // the installed recognition languages, codes
        std::function<void()> checkForUpdates; // none: the check is not offered
        QUrl helpPage;
        UserDefaults* store = nullptr; // the program's user defaults unless set
    };
    explicit AppSettingsWindow(Options options, QWidget* parent = nullptr);
    ~AppSettingsWindow() override;

    // The panes in tool-bar order for the "Debug" setting: "general", "ocr", then "debug".
    static QStringList makeSettingsPanes(bool debug);

    QStringList paneIdentifiers() const { return m_ids; }
    QString selectedPane() const;
    void selectPane(const QString& identifier);
    QWidget* pane(const QString& identifier) const;
    QToolBar* toolBar() const { return m_toolBar; }
    // Shows the window on the pane selected last (the first one at first), in front.
    void showWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    UserDefaults& store() const;

    Options m_options;
    QStringList m_ids;
    QToolBar* m_toolBar;
    QActionGroup* m_group;
    QStackedWidget* m_stack;
    bool m_placed = false;
};
