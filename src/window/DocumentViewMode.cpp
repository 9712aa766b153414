#include "window/DocumentViewMode.h"

#include "window/DocumentListModel.h"
#include "window/DocumentRowDelegate.h"
#include "window/DocumentTableHeader.h"
#include "window/LibraryWindow.h"

#include "kit/QYSplitView.h"

#include "library/QYTabrinoLibrary.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

namespace {

const QString kViewMode = QStringLiteral("ViewMode");
constexpr int kTitleWidth = 220;
constexpr int kMaxColumnWidth = 240;

} // namespace

DocumentViewMode::Mode DocumentViewMode::stored()
{
    return UserDefaults::standard().value(kViewMode).toInt() == Table ? Table : List;
}

void DocumentViewMode::store(Mode mode)
{
    UserDefaults::standard().setValue(kViewMode, int(mode));
    UserDefaults::standard().synchronize();
}

QString DocumentViewMode::format(const char* key, const QString& currency)
{
    QString text = lc(QString::fromLatin1(key));
    return text.replace(QStringLiteral("%@"), currency);
}

DocumentViewMode* DocumentViewMode::install(LibraryWindow* window)
{
    DocumentRowDelegate* rows = DocumentRowDelegate::install(window);
    return new DocumentViewMode(window, rows, [] {
        const auto library = QYTabrinoLibrary::currentLibraryQuietly();
        return library ? library->currency() : QString();
    });
}

DocumentViewMode::DocumentViewMode(LibraryWindow* window, DocumentRowDelegate* rows, std::function<QString()> currency)
    : QObject(window), m_window(window), m_rows(rows), m_currency(std::move(currency)), m_mode(stored())
{
    QTableView* table = window->documentList();
    auto* header = new DocumentTableHeader(m_currency, table);
    table->setHorizontalHeader(header);
    header->setSectionResizeMode(DocumentListModel::TitleColumn, QHeaderView::Stretch);
    // Sorting by the new header, starting from the node's own order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    if (table->isSortingEnabled()) {
        table->setSortingEnabled(false);
        table->setSortingEnabled(true);
    }
    auto* group = new QActionGroup(this);
    m_listAction = group->addAction(lc(QStringLiteral("as List")));
    m_tableAction = group->addAction(lc(QStringLiteral("as Table")));
    m_listAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    m_tableAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    for (QAction* action : {m_listAction, m_tableAction}) {
        action->setCheckable(true);
        window->addAction(action);
    }
    table->installEventFilter(this);
    connect(m_listAction, &QAction::triggered, this, [this] { setMode(List); });
    connect(m_tableAction, &QAction::triggered, this, [this] { setMode(Table); });
    apply();
}

void DocumentViewMode::setMode(Mode mode)
{
    store(mode);
    if (mode == m_mode)
        return;
    m_mode = mode;
    apply();
}

void DocumentViewMode::apply()
{
    m_listAction->setChecked(m_mode == List);
    m_tableAction->setChecked(m_mode == Table);
    QTableView* table = m_window->documentList();
    const bool cells = m_mode == List;
    m_rows->setCellMode(cells);
    table->horizontalHeader()->setVisible(!cells);
    for (int column = 1; column < DocumentListModel::ColumnCount; ++column)
        table->setColumnHidden(column, cells);
    QHeaderView* header = table->horizontalHeader();
    // The list's one column fills the width; in the table the title keeps a readable width and the
    // table scrolls sideways where the columns do not fit.
    header->setSectionResizeMode(DocumentListModel::TitleColumn,
                                 cells ? QHeaderView::Stretch : QHeaderView::Interactive);
    m_columnsSized = false;
    if (!cells && table->isVisible())
        sizeColumns();
    table->viewport()->update();
}

bool DocumentViewMode::eventFilter(QObject* watched, QEvent* event)
{
    // A table chosen before the window shows gets its widths once the view knows its own width.
    // The splitters place the view after its show event: the widths follow once they have.
    if (event->type() == QEvent::Show && m_mode == Table && !m_columnsSized)
        QMetaObject::invokeMethod(this, &DocumentViewMode::sizeColumns, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void DocumentViewMode::sizeColumns()
{
    QTableView* table = m_window->documentList();
    // The widest value shown in a column (public in the item view, not in the table view).
    const QAbstractItemView* values = table;
    QHeaderView* header = table->horizontalHeader();
    if (m_mode != Table || m_columnsSized || header->count() <= DocumentListModel::TitleColumn)
        return;
    m_columnsSized = true;
    // Every column as wide as its title with the sort arrow and its values, the title the rest of the
    // width: the list taken over from the list form stretched its title over the whole width.
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column == DocumentListModel::TitleColumn || header->isSectionHidden(column))
            continue;
        const int width =
            std::min(kMaxColumnWidth, std::max(header->sectionSizeHint(column), values->sizeHintForColumn(column)));
        header->resizeSection(column, width);
        others += width;
    }
    widenList(table, others + kTitleWidth);
    header->resizeSection(DocumentListModel::TitleColumn, std::max(kTitleWidth, table->viewport()->width() - others));
}

void DocumentViewMode::widenList(QTableView* table, int columnsWidth)
{
    // The list's pane is as wide as a list of cells needs: the table takes what the page beside it
    // can spare, as dragging the divider would.
    QWidget* pane = table;
    auto* split = qobject_cast<QYSplitView*>(pane->parentWidget());
    while (pane->parentWidget() && !split) {
        pane = pane->parentWidget();
        split = qobject_cast<QYSplitView*>(pane->parentWidget());
    }
    if (!split || split->count() != 2 || split->indexOf(pane) != 0 || split->orientation() != Qt::Horizontal)
        return;
    const int missing = columnsWidth - table->viewport()->width();
    if (missing > 0)
        split->moveDivider(split->paneSizes().first + missing);
}
