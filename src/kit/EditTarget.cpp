#include "kit/EditTarget.h"

#include <QWidget>

EditTarget* EditTarget::around(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* target = dynamic_cast<EditTarget*>(w))
            return target;
    return nullptr;
}
