#pragma once

#include "import/analyze/QYFoundElement.h"

// A VAT identification number; nothing makes one yet, and a click on one changes nothing.
// No fields of its own: the class is the kind, archived like every other found element.
class QYFoundVATID : public QYFoundElement
{
public:
    using QYFoundElement::QYFoundElement;
};
