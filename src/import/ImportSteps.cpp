#include "import/ImportSteps.h"

#include "import/HttpDownloader.h"
#include "import/QYProcessHTML.h"

ImportSteps ImportSteps::standard()
{
    ImportSteps steps;
    steps.html = std::make_shared<QYProcessHTML>();
    steps.downloader = std::make_shared<HttpDownloader>();
    return steps;
}
