#include "detail/QYInfoTitle.h"

QYInfoTitle::QYInfoTitle(QObject* parent) : TextFieldPane(QStringLiteral("title"), QStringLiteral("Title"), 2, parent)
{
}
