#include "detail/QYInfoTitle.h"

#include "foundation/Localization.h"
#include "model/AttributeKeys.h"

QYInfoTitle::QYInfoTitle(QObject* parent) : TextFieldPane(attr::title, lc(QStringLiteral("Title")), 2, parent)
{
}
