#include "import/ocr/PageRecognizer.h"

namespace {

class EngineRecognizer : public PageRecognizer
{
public:
    bool perform(const Image& image, const zqVisionOCR::Completion& completion,
                 const std::atomic<bool>* cancel) override
    {
        return zqVisionOCR::perform(image, completion, cancel);
    }
};

} // namespace

std::shared_ptr<PageRecognizer> PageRecognizer::engine()
{
    return std::make_shared<EngineRecognizer>();
}
