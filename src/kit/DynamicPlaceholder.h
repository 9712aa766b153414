#pragma once

#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;

// The placeholder a field shows for a computed default; nothing shows none.
void setDynamicPlaceholderString(QLineEdit* field, const std::optional<QString>& placeholder);
void setDynamicPlaceholderString(QComboBox* field, const std::optional<QString>& placeholder);
