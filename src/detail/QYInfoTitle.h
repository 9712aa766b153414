#pragma once

#include "detail/TextFieldPane.h"

// The document's title.
class QYInfoTitle : public TextFieldPane
{
    Q_OBJECT
public:
    explicit QYInfoTitle(QObject* parent = nullptr);
};
