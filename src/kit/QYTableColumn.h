#pragma once

#include <QPointer>
#include <QString>

class QYTableView;

// One column of a QYTableView, as the list code configures it: its header image, its
// visibility, its title.
class QYTableColumn
{
public:
    QYTableColumn(QYTableView* table, int logicalIndex);

    int logicalIndex() const { return m_column; }
    QString title() const;
    // The image (by name) that the header shows in place of the title, 14 by 14; an empty name or
    // one without an image leaves the title.
    QString imageName() const;
    void setImageName(const QString& name);
    bool isHidden() const;
    void setHidden(bool hidden);
    // The hidden flag becomes its opposite.
    void toggleVisible();

private:
    QPointer<QYTableView> m_table;
    int m_column;
};
