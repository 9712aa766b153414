#pragma once

#include <QByteArray>

class QPDF;

// The page tree of a PDF walked without recursion, before anything walks it recursively: qpdf
// pushes inherited attributes down and collects the pages node by node on the call stack, so a
// tree nested some thousand levels deep (a few hundred kilobytes of file) ends the process. Real
// files nest a handful of levels; deeper trees are refused.
namespace PdfPageTree {

inline constexpr int kMaxDepth = 100;

// Whether every page tree node lies at most `maxDepth` levels below the root. Shared nodes and
// loops are walked once.
bool isWithinDepth(QPDF& pdf, int maxDepth = kMaxDepth);

// Parses `bytes` into `pdf` (which reads them in place: they must outlive it) and checks its page
// tree; throws std::runtime_error for a tree too deep, as qpdf itself throws for damaged files.
void process(QPDF& pdf, const QByteArray& bytes);

} // namespace PdfPageTree
