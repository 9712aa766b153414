#pragma once

#include <QByteArray>

#include <optional>

class QPDF;

// The bytes of a PDF for reading its text: the same file with an update appended that empties its
// colour profiles (ICC-based colour spaces and output intents). Poppler builds colour transforms
// for every page it reads and for every use of an ICC colour space, which costs far more than the
// text itself; text needs no colour, and a space whose profile cannot be read falls back to its
// alternate, so the words and their boxes stay the same. The update leaves every other object as
// it is: only the profile streams get a new, empty version.
class PdfTextCopy
{
public:
    // Nothing when the file has no colour profile, or when an update cannot be appended safely
    // (encrypted, repaired while it was read, no header at its start or no cross-reference offset
    // at its end): then the file's own bytes are read.
    static std::optional<QByteArray> make(QPDF& pdf, const QByteArray& bytes);
};
