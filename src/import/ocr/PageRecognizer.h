#pragma once

#include "import/ocr/zqVisionOCR.h"

#include <memory>

// What recognises one page image: the engine normally; tests put in recognisers that misbehave.
class PageRecognizer
{
public:
    virtual ~PageRecognizer() = default;
    // As zqVisionOCR::perform.
    virtual bool perform(const Image& image, const zqVisionOCR::Completion& completion,
                         const std::atomic<bool>* cancel) = 0;

    // zqVisionOCR.
    static std::shared_ptr<PageRecognizer> engine();
};
