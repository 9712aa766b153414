#pragma once

#include "import/PasteboardQuestions.h"

// Asks the reading of a drop or a paste in message boxes over the active window.
class PasteboardQuestionDialog : public PasteboardQuestions
{
public:
    bool askReplaceDocuments(int count) override;
};
