#pragma once

#include <QString>

class QLineEdit;

// A text that is no valid value is not stored; its field says so until the text is corrected: the
// text turns red and the field's tip and description tell why.
namespace FieldValidity {

void show(QLineEdit* field, bool valid, const QString& why = {});
bool isShownInvalid(const QLineEdit* field);

} // namespace FieldValidity
