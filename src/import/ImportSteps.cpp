#include "import/ImportSteps.h"

#include "import/HttpDownloader.h"
#include "import/OcrTextRecognizer.h"
#include "import/QYProcessHTML.h"
#include "import/ScriptFeatureReader.h"

ImportSteps ImportSteps::standard(const QString& scriptsFolder)
{
    ImportSteps steps;
    if (!scriptsFolder.isEmpty())
        steps.features = std::make_shared<ScriptFeatureReader>(scriptsFolder);
    steps.recognizer = std::make_shared<OcrTextRecognizer>();
    steps.einvoices = std::make_shared<UnavailableEInvoices>();
    steps.html = std::make_shared<QYProcessHTML>();
    steps.downloader = std::make_shared<HttpDownloader>();
    return steps;
}
