#include "kit/QYTableColumn.h"

#include "kit/QYTableView.h"

QYTableColumn::QYTableColumn(QYTableView* table, int logicalIndex) : m_table(table), m_column(logicalIndex)
{
}

QString QYTableColumn::title() const
{
    if (!m_table || !m_table->model())
        return {};
    return m_table->model()->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString QYTableColumn::imageName() const
{
    return m_table ? m_table->header()->imageName(m_column) : QString();
}

void QYTableColumn::setImageName(const QString& name)
{
    if (m_table)
        m_table->header()->setImageName(m_column, name);
}

bool QYTableColumn::isHidden() const
{
    return m_table && m_table->isColumnHidden(m_column);
}

void QYTableColumn::setHidden(bool hidden)
{
    if (m_table)
        m_table->setColumnHidden(m_column, hidden);
}

void QYTableColumn::toggleVisible()
{
    setHidden(!isHidden());
}
