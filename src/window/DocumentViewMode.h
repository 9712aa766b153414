#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DocumentRowDelegate;
class LibraryWindow;
class QAction;
class QTableView;

// The document list shown as a list with cells (the user default "ViewMode" other than 1) or as a
// table with columns (1). The table titles its amounts with the library's currency, offers a
// header menu to show and hide columns and leaves the order to its headers: switching never
// touches the stored order of the list ("sortByField", "sortAscending").
class DocumentViewMode : public QObject
{
    Q_OBJECT
public:
    enum Mode { List = 0, Table = 1 };

    // "ViewMode" from the user defaults.
    static Mode stored();
    static void store(Mode mode);

    // The titles of the table's amount columns for a currency.
    static QString amountTitle(const QString& currency) { return format("Amount in %@", currency); }
    static QString taxTitle(const QString& currency) { return format("Tax in %@", currency); }
    static QString netTitle(const QString& currency) { return format("Net in %@", currency); }

    // Sets the rows' delegate and the stored mode on the window's document list.
    static DocumentViewMode* install(LibraryWindow* window);

    DocumentViewMode(LibraryWindow* window, DocumentRowDelegate* rows, std::function<QString()> currency);

    Mode mode() const { return m_mode; }
    // Shows the list in the mode and stores it.
    void setMode(Mode mode);
    // The View menu's items "as List" and "as Table": the shown mode is checked.
    QAction* modeAction(Mode mode) const { return mode == Table ? m_tableAction : m_listAction; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString format(const char* key, const QString& currency);
    void apply();
    // Gives the table's columns their first widths.
    void sizeColumns();
    void widenList(QTableView* table, int columnsWidth);

    LibraryWindow* m_window;
    DocumentRowDelegate* m_rows;
    std::function<QString()> m_currency;
    Mode m_mode = List;
    bool m_columnsSized = false;
    QAction* m_listAction = nullptr;
    QAction* m_tableAction = nullptr;
};
