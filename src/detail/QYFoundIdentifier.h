#pragma once

#include "import/analyze/QYFoundElement.h"

// A title candidate found on a page; its string is the text. A click on one sets the document's title.
// No fields of its own: the class is the kind, archived like every other found element.
class QYFoundIdentifier : public QYFoundElement
{
public:
    using QYFoundElement::QYFoundElement;
};
