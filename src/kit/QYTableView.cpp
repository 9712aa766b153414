#include "kit/QYTableView.h"

#include <QMouseEvent>

#include "kit/Localize.h"
#include "kit/NamedImage.h"
#include "kit/QYTableColumn.h"
#include "kit/WindowEditing.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QStyleOptionHeader>

ImageHeaderView::ImageHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void ImageHeaderView::setImageName(int logicalIndex, const QString& name)
{
    m_imageNames.insert(logicalIndex, name);
    updateSection(logicalIndex);
}

void ImageHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const QIcon image = namedImage(m_imageNames.value(logicalIndex));
    if (image.isNull())
        return QHeaderView::paintSection(painter, rect, logicalIndex);
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.text.clear();
    option.icon = image;
    option.iconAlignment = Qt::AlignCenter;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

QYTableView::QYTableView(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new ImageHeaderView(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Digits of equal width, so that amounts line up.
    QFont cells = font();
    cells.setFeature(QFont::Tag("tnum"), 1);
    setFont(cells);
#endif
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_headerMenu)
            m_headerMenu->exec(horizontalHeader()->mapToGlobal(at));
    });
}

QYTableView::~QYTableView() = default;

ImageHeaderView* QYTableView::header() const
{
    return static_cast<ImageHeaderView*>(horizontalHeader());
}

void QYTableView::awakeFromNib()
{
    configureHeaderMenu();
}

void QYTableView::configureHeaderMenu()
{
    delete m_headerMenu.data();
    m_headerMenu = buildHeaderMenu();
}

QMenu* QYTableView::buildHeaderMenu()
{
    auto* menu = new QMenu(QString(), this);
    QHeaderView* head = horizontalHeader();
    const int columns = model() ? model()->columnCount() : 0;
    for (int visual = 0; visual < columns; ++visual) {
        const int column = head->logicalIndex(visual);
        const QString title = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QAction* item = menu->addAction(zqLocalized(title));
        item->setCheckable(true);
        item->setData(column);
        connect(item, &QAction::triggered, this, [this, column] { toggleVisible(column); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

void QYTableView::menuNeedsUpdate(QMenu* menu)
{
    for (QAction* item : menu->actions())
        item->setChecked(!isColumnHidden(item->data().toInt()));
}

void QYTableView::toggleVisible(int logicalColumn)
{
    QYTableColumn(this, logicalColumn).toggleVisible();
}

int QYTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void QYTableView::selectOnly(int row)
{
    // The selection alone changes: the current cell, and with it the scroll position, stay.
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QYTableView::doMoveUp()
{
    forceEndEditing(this);
    if (!model() || !selectionModel())
        return;
    const int row = selectedRow();
    if (row < 0) {
        if (model()->rowCount() > 0)
            selectOnly(0);
    } else if (row > 0) {
        selectOnly(row - 1);
    }
}

void QYTableView::doMoveDown()
{
    forceEndEditing(this);
    if (!model() || !selectionModel())
        return;
    const int row = selectedRow();
    const int rows = model()->rowCount();
    if (row < 0) {
        if (rows > 0)
            selectOnly(0);
    } else if (row < rows - 1) {
        selectOnly(row + 1);
    }
}

void QYTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void QYTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!runContextMenu(this, m_menuDelegate.get(), m_menu, event, true))
        QTableView::contextMenuEvent(event);
}
