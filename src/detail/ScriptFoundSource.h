#pragma once

#include "detail/PdfPageCache.h"

#include <QString>

// The found values of a page from the feature script (hostParseFound), for the page cache's
// worker: one script context, made on the worker at the first page and used for every page.
class ScriptFoundSource
{
public:
    static PdfPageCache::FoundSource make(const QString& scriptsFolder);
};
