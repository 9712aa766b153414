#include "settings/SettingsPaneLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace SettingsPaneLayout {

QGridLayout* makePane(QWidget* pane)
{
    auto* grid = new QGridLayout(pane);
    const QMargins margins(24, 20, 24, 20);
    grid->setContentsMargins(margins);
    // At least the pane's width, and wider where a text that does not wrap needs it (a check box
    // in a longer language or a larger font): an empty strut across the first row, not a fixed
    // minimum of the pane, which would win over what its controls need.
    grid->addItem(
        new QSpacerItem(kContentWidth - margins.left() - margins.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        0, 0, 1, 2);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(18);
    grid->setColumnStretch(1, 1);
    return grid;
}

QVBoxLayout* addSection(QGridLayout* grid, QWidget* label)
{
    const int row = grid->property("nextRow").toInt();
    grid->setProperty("nextRow", row + 1);
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    grid->addLayout(column, row, 1, Qt::AlignTop);
    // The space left over goes below the last section only.
    grid->setRowStretch(row, 0);
    grid->setRowStretch(row + 1, 1);
    return column;
}

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // In line with the first line of the controls beside it.
    label->setContentsMargins(0, 4, 0, 0);
    return label;
}

QLabel* description(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

} // namespace SettingsPaneLayout
