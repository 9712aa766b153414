#pragma once

#include "foundation/ServiceSlot.h"

#include <memory>

// What the reading of a drop or a paste asks the user. The windows register one object at start-up
// (ServiceSlot); without one every question is declined. Main thread.
class PasteboardQuestions
{
public:
    virtual ~PasteboardQuestions() = default;

    // Records from another library name `count` documents this library already has: true when the
    // user wants them replaced by the incoming records. Declined, they are left as they are.
    virtual bool askReplaceDocuments(int count) = 0;
};

inline std::shared_ptr<PasteboardQuestions> pasteboardQuestions()
{
    return ServiceSlot<PasteboardQuestions>::get();
}
