#pragma once

#include "import/analyze/QYFoundElement.h"

// A bank account number found on a page; its string is the IBAN text.
// No fields of its own: the class is the kind, archived like every other found element.
class QYFoundIBAN : public QYFoundElement
{
public:
    using QYFoundElement::QYFoundElement;
};
