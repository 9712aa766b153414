#include "detail/QYInfoTitle.h"

#include "foundation/Localization.h"

QYInfoTitle::QYInfoTitle(QObject* parent)
    : TextFieldPane(QStringLiteral("title"), lc(QStringLiteral("Title")), 2, parent)
{
}
