#pragma once

// Small PDFs made by the tests themselves with qpdf.

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <string>

namespace fixtures {

// `configure` may set more of the writer (object streams, encryption).
inline QByteArray write(QPDF& pdf, bool compress = true, const std::function<void(QPDFWriter&)>& configure = {})
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.setCompressStreams(compress);
    if (configure)
        configure(writer);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

// The file encrypted, opened with `userPassword` (empty: by anyone).
inline QByteArray encrypted(const QByteArray& bytes, const std::string& userPassword)
{
    QPDF pdf;
    pdf.processMemoryFile("plain", bytes.constData(), static_cast<size_t>(bytes.size()));
    return write(pdf, true, [&](QPDFWriter& writer) {
        writer.setR6EncryptionParameters(userPassword.c_str(), "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    });
}

inline QPDFObjectHandle helvetica(QPDF& pdf)
{
    return pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
}

// One line of Helvetica text with its baseline at (x, y) in PDF space; `text` is WinAnsi.
inline std::string textAt(double x, double y, double size, const std::string& text)
{
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text
           + ") Tj ET\n";
}

struct PageRecipe
{
    QRectF mediaBox{0, 0, 612, 792};
    std::string content;
    int rotate = 0;
    // Extra entries of the resources beside the font /F1 (for example "/XObject").
    std::function<void(QPDF&, QPDFObjectHandle resources)> resources;
};

// Resources that give the page one image XObject "/Im": a stream of `samples` with the entries
// of the dictionary text `keys` (its size, colour space; it may claim more than the samples hold).
inline std::function<void(QPDF&, QPDFObjectHandle)> imageResource(const std::string& keys, const std::string& samples)
{
    return [keys, samples](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, samples);
        QPDFObjectHandle entries = QPDFObjectHandle::parse(keys);
        for (const auto& key : entries.getKeys())
            image.getDict().replaceKey(key, entries.getKey(key));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image);
        resources.replaceKey("/XObject", xobjects);
    };
}

inline PageRecipe pageSpec(QRectF mediaBox, std::string content, int rotate = 0)
{
    PageRecipe recipe;
    recipe.mediaBox = mediaBox;
    recipe.content = std::move(content);
    recipe.rotate = rotate;
    return recipe;
}

inline QPDFObjectHandle addPage(QPDF& pdf, const PageRecipe& recipe)
{
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    const QRectF& b = recipe.mediaBox;
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(b.left(), b.top(), b.right(), b.bottom())));
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", helvetica(pdf));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    if (recipe.resources)
        recipe.resources(pdf, resources);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, recipe.content));
    if (recipe.rotate)
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(recipe.rotate));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    return page;
}

// A PDF of the given pages; `finish` may change the file before it is written (Info, damage).
inline QByteArray makePdf(const std::vector<PageRecipe>& pages, const std::function<void(QPDF&)>& finish = {})
{
    QPDF pdf;
    pdf.emptyPDF();
    for (const PageRecipe& recipe : pages)
        addPage(pdf, recipe);
    if (finish)
        finish(pdf);
    return write(pdf);
}

// A PDF of one page per text, each text on one line at the top.
inline QByteArray textPdf(const std::vector<std::string>& texts)
{
    std::vector<PageRecipe> pages;
    for (const std::string& text : texts)
        pages.push_back(pageSpec({0, 0, 612, 792}, textAt(72, 700, 12, text)));
    return makePdf(pages);
}

} // namespace fixtures
