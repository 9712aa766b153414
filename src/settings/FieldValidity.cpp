#include "settings/FieldValidity.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace FieldValidity {

void show(QLineEdit* field, bool valid, const QString& why)
{
    if (!field || isShownInvalid(field) == !valid)
        return;
    field->setProperty("invalid", !valid);
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : QApplication::palette();
    if (!valid) {
        const bool dark = palette.color(QPalette::Base).lightness() < 128;
        palette.setColor(QPalette::Text, dark ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28));
    }
    field->setPalette(palette);
    field->setToolTip(valid ? QString() : why);
    field->setAccessibleDescription(valid ? QString() : why);
}

bool isShownInvalid(const QLineEdit* field)
{
    return field && field->property("invalid").toBool();
}

} // namespace FieldValidity
