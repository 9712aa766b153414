#pragma once

#include <QtGlobal>

#include <qpdf/QPDFObjectHandle.hh>

// What a page may cost the engine to be read for its text or drawn. A page whose content expands
// beyond the limit (a megabyte of file inflating to a gigabyte) or that draws an image of more
// pixels (60000 × 60000 in a few kilobytes) would hold a thread for many seconds and take
// gigabytes; such a page is shown empty instead, and read for its text only when just an image
// is too large. Real pages, scans at 600 dpi
// included, stay far below.
namespace PageLimits {

// The page's content streams and the forms they draw, decoded, together.
inline constexpr qint64 kMaxContentBytes = 64LL * 1024 * 1024;
// Any one image the page draws.
inline constexpr qint64 kMaxImagePixels = 200'000'000;

struct Limits
{
    qint64 contentBytes = kMaxContentBytes;
    qint64 imagePixels = kMaxImagePixels;
};

enum class Verdict {
    within,
    // Only an image passes the limit: the page's text is read (reading text decodes no image),
    // the page is not drawn.
    imageTooLarge,
    // The content passes the limit: neither read nor drawn.
    contentTooLarge,
};

// How the page stands against the limits. Decodes its content streams, up to the limit; reads the
// images' sizes from their dictionaries. Needs the lock of the page's file.
Verdict check(QPDFObjectHandle page, const Limits& limits = {});
// Whether the page stays within the limits altogether.
bool isWithinLimits(QPDFObjectHandle page, const Limits& limits = {});

} // namespace PageLimits
