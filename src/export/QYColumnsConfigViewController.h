#pragma once

#include "foundation/Decimal.h"

#include <QAbstractTableModel>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>

class QYTableView;

// The entries of a column configuration as table rows: whether the column is shown (a check box)
// and its title (editable), in the configuration's order. Rows are reordered by dragging one of
// them between two others.
class ColumnsConfigModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Shown, Title, ColumnCount };
    // The MIME type of a dragged row: its index, only within this program.
    static QString mimeType();

    explicit ColumnsConfigModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const QVariantList& content() const { return m_content; }
    // Shows the list; `report` false: the delegate is not told (a new configuration).
    void setContent(const QVariantList& content, bool report = true);
    // Told with the whole configuration after each change made in the table.
    void setChanged(std::function<void(const QVariantList&)> changed) { m_changed = std::move(changed); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    QVariantList m_content;
    std::function<void(const QVariantList&)> m_changed;
};

// The column table of the export sheet: a stored configuration merged with the catalogue of
// columns, shown for hiding, renaming and reordering; every change goes to `changed`.
class QYColumnsConfigViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QYColumnsConfigViewController(QWidget* parent = nullptr);

    // The stored configuration (none: the catalogue) merged with the catalogue of the library's
    // currency and tax rates; the delegate is not told.
    void setColumns(const std::optional<QVariantList>& stored, const QString& currency, const QList<Decimal>& taxRates);
    const QVariantList& columns() const { return m_model->content(); }
    void setDelegate(std::function<void(const QVariantList&)> didChangeColConfig);

    QYTableView* tableView() const { return m_table; }
    ColumnsConfigModel* model() const { return m_model; }

private:
    ColumnsConfigModel* m_model;
    QYTableView* m_table;
};
