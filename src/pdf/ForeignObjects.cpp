#include "pdf/ForeignObjects.h"

#include <qpdf/QPDF.hh>

namespace {

QPDFObjectHandle copyDirect(QPDF& out, QPDFObjectHandle object)
{
    // Pages are not copied along, as qpdf does not cross them when it copies: a reference to one
    // becomes null (the writer sets an annotation's own page itself).
    if (object.isPageObject())
        return QPDFObjectHandle::newNull();
    if (object.isIndirect())
        return out.copyForeignObject(object);
    if (object.isArray()) {
        QPDFObjectHandle array = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : object.aitems())
            array.appendItem(copyDirect(out, item));
        return array;
    }
    if (object.isDictionary()) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        for (auto [key, value] : object.ditems())
            dict.replaceKey(key, copyDirect(out, value));
        return dict;
    }
    return object.shallowCopy(); // a number, name, string, boolean or null
}

} // namespace

QPDFObjectHandle copyForeignObject(QPDF& out, QPDFObjectHandle object)
{
    return object.isIndirect() ? out.copyForeignObject(object) : out.makeIndirectObject(copyDirect(out, object));
}
