#include "kit/QYTextFieldCell.h"

#include <QLineEdit>
#include <QPalette>

QWidget* QYTextFieldCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    setUpFieldEditorAttributes(editor);
    return editor;
}

void QYTextFieldCell::setUpFieldEditorAttributes(QWidget* editor)
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}
