#pragma once

#include <QHeaderView>

#include <functional>

// The header of the document table: the amount column named with the library's currency, and a
// menu of the columns to show or hide.
class DocumentTableHeader : public QHeaderView
{
    Q_OBJECT
public:
    DocumentTableHeader(std::function<QString()> currency, QWidget* parent = nullptr);
    QString sectionTitle(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    // Wide enough for the title shown, which the model does not know.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    std::function<QString()> m_currency;
};
