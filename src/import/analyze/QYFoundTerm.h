#pragma once

#include "import/analyze/QYFoundElement.h"

// A term candidate with information of its creator; it archives only the base fields.
class QYFoundTerm : public QYFoundElement
{
public:
    using QYFoundElement::QYFoundElement;
    QVariant termInfo;
};
