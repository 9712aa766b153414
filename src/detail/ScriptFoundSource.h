#pragma once

#include "detail/PdfPageCache.h"

#include <QString>

// The found values of a page from the feature script (hostParseFound), for the page cache's
// worker: a fresh script host for each page, which holds one of the process's script engines only
// while it reads that page.
class ScriptFoundSource
{
public:
    static PdfPageCache::FoundSource make(const QString& scriptsFolder);
};
