#pragma once

#include "pdf/TextLayerPlan.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QRectF>
#include <QTransform>

class QPDF;

// Lays an invisible text layer over pages of one qpdf document. The layer is a form XObject drawn
// after the page's own content, which is wrapped in a saved graphics state first, so the page looks
// exactly as before. Its words are set in render mode 3 in a glyphless embedded font whose
// ToUnicode map gives their text back, each word stretched to its box: text extraction and search
// find the words where they stand. A debug plan draws the words visibly in red over tinted boxes.
//
// The font program is embedded once per document and shared by its layers.
class TextLayerWriter
{
public:
    explicit TextLayerWriter(QPDF& pdf);

    // Adds `plan` to `page`, turned by `textRotation` degrees about the centre of the media box
    // (the words' own boxes are not turned). A plan without words leaves the page untouched.
    void layOver(QPDFPageObjectHelper& page, const TextLayerPlan& plan, int textRotation = 0);

    // The page's media box, normalised (lower-left first).
    static QRectF mediaBox(QPDFPageObjectHelper& page);

    // The transform of the text layer for a text rotation in degrees, in the space of a box of
    // `size` whose origin is its lower-left corner: none for multiples of 360; otherwise a turn
    // about the box's centre, for quarter turns stretched by (width / height, height / width) so
    // that the layer of an upright page covers the turned one.
    static QTransform rotationTransform(int textRotation, QSizeF size);

private:
    QPDFObjectHandle invisibleFont(const TextLayerPlan& plan, QByteArray& content);
    QPDFObjectHandle fontDescriptor();
    QPDFObjectHandle debugFont();

    QPDF& m_pdf;
};
