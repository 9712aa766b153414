#include "kit/DynamicPlaceholder.h"

#include <QComboBox>
#include <QLineEdit>

void setDynamicPlaceholderString(QLineEdit* field, const std::optional<QString>& placeholder)
{
    field->setPlaceholderText(placeholder.value_or(QString()));
}

void setDynamicPlaceholderString(QComboBox* field, const std::optional<QString>& placeholder)
{
    if (field->lineEdit())
        field->lineEdit()->setPlaceholderText(placeholder.value_or(QString()));
    else
        field->setPlaceholderText(placeholder.value_or(QString()));
}
