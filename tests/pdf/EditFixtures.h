#pragma once

#include "PdfFixtures.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <cstring>
#include <memory>
#include <string>

namespace editfixtures {

// A PDF of `pages` pages of `w` by `h` points, each with some drawn shapes and no text. A `label`
// adds a line of Helvetica text to every page (the page's number after it).
inline QByteArray shapesPdf(int pages = 1, double w = 595, double h = 842, const QByteArray& label = {})
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper doc(pdf);
    for (int i = 0; i < pages; ++i) {
        QByteArray content = "0.8 0.2 0.2 rg 50 50 200 100 re f 0 0 1 RG 4 w 60 700 m 400 "
                             + QByteArray::number(600 - 40 * i) + " l S\n";
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        if (!label.isEmpty()) {
            content += "BT /F1 24 Tf 72 400 Td (" + label + ' ' + QByteArray::number(i + 1) + ") Tj ET\n";
            resources.replaceKey("/Font", QPDFObjectHandle::parse("<< /F1 << /Type /Font /Subtype /Type1 "
                                                                  "/BaseFont /Helvetica >> >>"));
        }
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
        page.replaceKey("/Resources", resources);
        doc.addPage(page, false);
    }
    return fixtures::write(pdf);
}

inline QByteArray writeToMemory(QPDF& pdf)
{
    return fixtures::write(pdf);
}

// Reads a copy of the bytes, so that the document does not depend on the caller's buffer.
inline void readFromMemory(QPDF& pdf, const QByteArray& data)
{
    auto* buffer = new Buffer(static_cast<size_t>(data.size()));
    std::memcpy(buffer->getBuffer(), data.constData(), static_cast<size_t>(data.size()));
    pdf.processInputSource(std::make_shared<BufferInputSource>("fixture", buffer, true));
}

// Runs a command-line tool over the PDF bytes (kept in a temporary file); its standard output, and
// its exit code in `exitCode`.
inline QByteArray runTool(const QString& program, QStringList arguments, const QByteArray& pdf, int* exitCode = nullptr)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(pdf);
    file.flush();
    for (QString& a : arguments)
        if (a == QStringLiteral("%PDF"))
            a = file.fileName();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// The text pdftotext finds on the whole document.
inline QString pdftotext(const QByteArray& pdf)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("%PDF"), QStringLiteral("-")}, pdf));
}

// What qpdf --check says, and whether it found no error (exit code 0; 3 means warnings only).
inline bool qpdfCheckPasses(const QByteArray& pdf, QString* report = nullptr)
{
    int code = -1;
    const QByteArray out =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%PDF")}, pdf, &code);
    if (report)
        *report = QString::fromUtf8(out);
    return code == 0;
}

// Page `index` rendered at `dpi`.
inline QImage render(const QByteArray& pdf, int index = 0, double dpi = 72)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc)
        return {};
    std::unique_ptr<Poppler::Page> page = doc->page(index);
    return page ? page->renderToImage(dpi, dpi) : QImage();
}

} // namespace editfixtures
