#pragma once

#include <qpdf/QPDFObjectHandle.hh>

class QPDF;

// Copies an object of another qpdf document into `out`. qpdf copies indirect objects only; a
// direct one (an annotation written inline in its page's /Annots array) is rebuilt here, with the
// indirect objects it refers to copied by qpdf. The source document must not be in use elsewhere
// meanwhile. References to pages become null, as when qpdf copies.
QPDFObjectHandle copyForeignObject(QPDF& out, QPDFObjectHandle object);
