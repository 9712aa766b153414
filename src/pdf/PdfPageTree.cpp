/*
 * Parses a PDF and then checks the depth of its page tree, keeping the nodes still to visit in a
 * vector, so that deep nesting costs heap memory instead of call stack. The check has to come
 * before any call that collects pages or pushes attributes down.
 */
#include "pdf/PdfPageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

bool PdfPageTree::isWithinDepth(QPDF& pdf, int maxDepth)
{
    std::vector<std::pair<QPDFObjectHandle, int>> open;
    std::set<QPDFObjGen> seen;
    open.emplace_back(pdf.getRoot().getKey("/Pages"), 0);
    while (!open.empty()) {
        auto [node, depth] = std::move(open.back());
        open.pop_back();
        if (depth > maxDepth)
            return false;
        // Only indirect objects have a number to remember, and a loop has to pass through one. The
        // depth is tested first, so a shared node reached again too far down still fails.
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            continue;
        if (!node.isDictionary())
            continue;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            continue;
        const int count = kids.getArrayNItems();
        for (int at = 0; at < count; ++at)
            open.emplace_back(kids.getArrayItem(at), depth + 1);
    }
    return true;
}

void PdfPageTree::process(QPDF& pdf, const QByteArray& bytes)
{
    pdf.processMemoryFile("document", bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!isWithinDepth(pdf))
        throw std::runtime_error("the page tree is nested too deeply");
}
