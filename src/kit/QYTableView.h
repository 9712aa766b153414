#pragma once

#include "kit/QYMenuDelegate.h"

#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTableView>

// The header of a QYTableView: a column with an image name shows that image, 14 by 14, in place
// of its title.
class ImageHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ImageHeaderView(QWidget* parent = nullptr);

    void setImageName(int logicalIndex, const QString& name);
    QString imageName(int logicalIndex) const { return m_imageNames.value(logicalIndex); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QHash<int, QString> m_imageNames;
};

// The lists' table: its header offers a menu that shows and hides columns, its context menu comes
// from a delegate, and it moves the selection up and down one row for the search fields.
class QYTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QYTableView(QWidget* parent = nullptr);
    ~QYTableView() override;

    // Once the columns are set up (again, when they change): builds the header's column menu.
    virtual void awakeFromNib();
    void configureHeaderMenu();
    // A new menu with one checkable item a column, in the header's order, titled with the
    // translated header text.
    QMenu* buildHeaderMenu();
    QMenu* headerMenu() const { return m_headerMenu; }

    ImageHeaderView* header() const;

    QYMenuDelegate* menuDelegate() const { return m_menuDelegate.get(); }
    void setMenuDelegate(QYMenuDelegate* delegate) { m_menuDelegate.set(delegate); }
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

    // The column's hidden flag becomes its opposite.
    void toggleVisible(int logicalColumn);

    // The row of the selection (the first one), -1 without.
    int selectedRow() const;

public slots:
    void doMoveUp();
    void doMoveDown();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A right click leaves the selection as it is: its menu says which rows it acts on.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void menuNeedsUpdate(QMenu* menu);
    void selectOnly(int row);

    MenuDelegateRef m_menuDelegate;
    QPointer<QMenu> m_menu;
    QPointer<QMenu> m_headerMenu;
};
