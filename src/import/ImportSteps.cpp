#include "import/ImportSteps.h"

#include "import/HttpDownloader.h"
#include "import/QYProcessHTML.h"
#include "import/ScriptFeatureReader.h"

ImportSteps ImportSteps::standard(const QString& scriptsFolder)
{
    ImportSteps steps;
    if (!scriptsFolder.isEmpty())
        steps.features = std::make_shared<ScriptFeatureReader>(scriptsFolder);
    steps.einvoices = std::make_shared<UnavailableEInvoices>();
    steps.html = std::make_shared<QYProcessHTML>();
    steps.downloader = std::make_shared<HttpDownloader>();
    return steps;
}
