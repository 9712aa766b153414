// Laying an invisible text layer of 500 recognised words over a page and writing the document,
// beside a baseline that does the same work as plainly as it can: one content stream of words in
// the standard Helvetica font added straight to the page.
#include "pdf/TextLayerPlan.h"
#include "pdf/TextLayerWriter.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Makes a one-page PDF and a list of 500 words once, on first use, and shares both between two
// benchmarks. Each round parses its own copy of that page, adds the words and serialises the
// document to memory, so parsing and writing count in both timings and only the way the text is
// added differs.
QByteArray write(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

void read(QPDF& pdf, const QByteArray& data)
{
    // The input source takes ownership of this copy through the true below; QPDF reads objects on
    // demand, so the bytes must outlive this call.
    auto* buffer = new Buffer(static_cast<size_t>(data.size()));
    std::memcpy(buffer->getBuffer(), data.constData(), static_cast<size_t>(data.size()));
    pdf.processInputSource(std::make_shared<BufferInputSource>("page", buffer, true));
}

const QByteArray& pagePdf()
{
    static const QByteArray data = [] {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
        // The grey box leaves a 40 point margin on each side: 595 - 40 - 515 = 40 and 842 - 40 -
        // 762 = 40.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0.5 g 40 40 515 762 re f\n"));
        QPDFPageDocumentHelper(pdf).addPage(page, false);
        return write(pdf);
    }();
    return data;
}

// 500 words in 50 lines of 10, in the pixels of a 300 dpi scan.
const std::vector<TextLayerItem>& words()
{
    // The grid stays inside 2480 x 3508 pixels: the last word ends at 150 + 9 * 220 + 200 = 2330,
    // the last line at 200 + 49 * 60 + 45 = 3185.
    static const std::vector<TextLayerItem> items = [] {
        std::vector<TextLayerItem> list;
        const char* texts[] = {"Rechnung", "Nr.", "4711", "Summe", "12,50", "EUR", "Köln", "Datum", "MwSt", "19%"};
        for (int line = 0; line < 50; ++line)
            for (int i = 0; i < 10; ++i)
                list.push_back(
                    TextLayerItem{QString::fromUtf8(texts[i]), 150.0 + i * 220, 200.0 + line * 60, 200.0, 45.0});
        return list;
    }();
    return items;
}

void BM_TextLayer500Words(benchmark::State& state)
{
    for (auto _ : state) {
        QPDF pdf;
        // Laying the text changes the document, so each round needs a freshly parsed one.
        read(pdf, pagePdf());
        QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
        const QRectF box = TextLayerWriter::mediaBox(page);
        TextLayerWriter writer(pdf);
        writer.layOver(page, TextLayerPlan::make(QSizeF(2480, 3508), words(), box.size()));
        benchmark::DoNotOptimize(write(pdf));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
}
BENCHMARK(BM_TextLayer500Words)->Unit(benchmark::kMillisecond);

void BM_PlainHelveticaWords500(benchmark::State& state)
{
    for (auto _ : state) {
        QPDF pdf;
        read(pdf, pagePdf());
        QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
        const double sx = 595.0 / 2480, sy = 842.0 / 3508;
        std::string content = "BT 3 Tr\n";
        for (const TextLayerItem& w : words()) {
            const double h = *w.h * sy;
            // Tm sets an absolute position, so no offset carries over between words. PDF measures
            // y from the bottom: a word at y 200, 45 high, gets (3508 - 200 - 45) * sy, about 783
            // points. The words hold no parentheses or backslashes, so they need no escaping.
            content += "/F1 " + std::to_string(h) + " Tf 1 0 0 1 " + std::to_string(*w.x * sx) + ' '
                       + std::to_string((3508 - *w.y - *w.h) * sy) + " Tm (" + w.text->toLatin1().toStdString()
                       + ") Tj\n";
        }
        content += "ET\n";
        // The content selects /F1 by name, so the page's empty resources must define it.
        page.getObjectHandle()
            .getKey("/Resources")
            .replaceKey("/Font",
                        QPDFObjectHandle::parse("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"));
        // False appends the text after the page's existing content.
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
        benchmark::DoNotOptimize(write(pdf));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
}
BENCHMARK(BM_PlainHelveticaWords500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
