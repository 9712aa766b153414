#pragma once

#include <QStyledItemDelegate>

// The cell of a list's text: its editor draws no background of its own, so that the row's
// selection shows through while a title is edited in place.
class QYTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The inherited set-up of an editor, then a clear background for a text editor.
    static void setUpFieldEditorAttributes(QWidget* editor);
};
