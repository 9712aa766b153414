#pragma once

#include "detail/TextFieldPane.h"

// The reference number; an empty field shows the number that confirming would give.
class QYInfoReference : public TextFieldPane
{
    Q_OBJECT
public:
    explicit QYInfoReference(QObject* parent = nullptr);

protected:
    void documentChanged() override;
};
