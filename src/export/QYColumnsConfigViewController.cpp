#include "export/QYColumnsConfigViewController.h"

#include "export/ExportColumns.h"
#include "export/ExportRows.h"

#include "kit/QYTableView.h"

#include "foundation/Localization.h"

#include <QHeaderView>
#include <QMimeData>
#include <QVBoxLayout>

QString ColumnsConfigModel::mimeType()
{
    return QStringLiteral("application/x-de.quenby.tabrino.internal.columns");
}

void ColumnsConfigModel::setContent(const QVariantList& content, bool report)
{
    beginResetModel();
    m_content = content;
    endResetModel();
    if (report && m_changed)
        m_changed(m_content);
}

int ColumnsConfigModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_content.size());
}

int ColumnsConfigModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ColumnsConfigModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_content.size())
        return {};
    const QVariantMap entry = m_content.at(index.row()).toMap();
    if (index.column() == Shown && role == Qt::CheckStateRole)
        return ExportRows::isHidden(entry) ? Qt::Unchecked : Qt::Checked;
    if (index.column() == Title && (role == Qt::DisplayRole || role == Qt::EditRole))
        return entry.value(QStringLiteral("title")).toString();
    if (index.column() == Title && role == Qt::ToolTipRole)
        return lc(QStringLiteral("Double-click to rename, drag to move"));
    return {};
}

bool ColumnsConfigModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_content.size())
        return false;
    QVariantMap entry = m_content.at(index.row()).toMap();
    if (index.column() == Shown && role == Qt::CheckStateRole)
        entry.insert(QStringLiteral("hidden"), value.toInt() != Qt::Checked);
    else if (index.column() == Title && role == Qt::EditRole && !value.toString().trimmed().isEmpty())
        entry.insert(QStringLiteral("title"), value.toString().trimmed());
    else
        return false;
    m_content[index.row()] = entry;
    emit dataChanged(index, index, {role});
    if (m_changed)
        m_changed(m_content);
    return true;
}

QVariant ColumnsConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == Shown ? lc(QStringLiteral("Show")) : lc(QStringLiteral("Column"));
}

Qt::ItemFlags ColumnsConfigModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == Shown)
        flags |= Qt::ItemIsUserCheckable;
    else
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList ColumnsConfigModel::mimeTypes() const
{
    return {mimeType()};
}

QMimeData* ColumnsConfigModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first dragged row moves.
    int first = -1;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && (first < 0 || index.row() < first))
            first = index.row();
    if (first < 0)
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), QByteArray::number(first));
    return data;
}

Qt::DropActions ColumnsConfigModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

bool ColumnsConfigModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                         const QModelIndex& parent) const
{
    // Between rows (or below the last), never onto one.
    return data && data->hasFormat(mimeType()) && !parent.isValid() && row <= rowCount();
}

bool ColumnsConfigModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    bool ok = false;
    const int source = data->data(mimeType()).toInt(&ok);
    if (!ok || source < 0 || source >= m_content.size())
        return false;
    const int to = row < 0 ? rowCount() : row;
    setContent(ExportColumns::moved(m_content, source, to));
    return true;
}

QYColumnsConfigViewController::QYColumnsConfigViewController(QWidget* parent)
    : QWidget(parent), m_model(new ColumnsConfigModel(this)), m_table(new QYTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table->setObjectName(QStringLiteral("exportColumns"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropOverwriteMode(false);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::CopyAction);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setSectionResizeMode(ColumnsConfigModel::Shown, QHeaderView::ResizeToContents);
    // The last column fills the table.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_table);
}

void QYColumnsConfigViewController::setColumns(const std::optional<QVariantList>& stored, const QString& currency,
                                               const QList<Decimal>& taxRates)
{
    m_model->setContent(ExportColumns::merged(stored, currency, taxRates), false);
}

void QYColumnsConfigViewController::setDelegate(std::function<void(const QVariantList&)> didChangeColConfig)
{
    m_model->setChanged(std::move(didChangeColConfig));
}
