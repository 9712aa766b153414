#include "pdf/SmartPDFPage.h"

// The invisible text layer of the page's found content. Until it is written a page carries no
// layer: nothing is drawn and nothing is written over the page.

void SmartPDFPage::drawInvisibleText(QPainter&, const QRectF&) const
{
}

void SmartPDFPage::writeInvisibleText(QPDF&, QPDFPageObjectHelper&) const
{
}
