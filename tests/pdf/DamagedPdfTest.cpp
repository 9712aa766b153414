#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// Files damaged at random places: every operation of the reading side either refuses them or
// reads what it can; none of them crashes or hangs. The damage is the same on every run.

namespace {

QByteArray richPdf()
{
    fixtures::PageRecipe withImage = fixtures::pageSpec(
        {0, 0, 595, 842}, fixtures::textAt(72, 700, 12, "Rechnung 2024-17")
                              + fixtures::textAt(72, 680, 12, "Summe 12,50 EUR") + "q 100 0 0 50 72 500 cm /Im Do Q\n");
    withImage.resources = [](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(4 * 2 * 3, '\x7f'));
        QPDFObjectHandle keys = QPDFObjectHandle::parse("<< /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                                        "/ColorSpace [/Indexed /DeviceRGB 1 <00ff00ff0000>] >>");
        for (const auto& key : keys.getKeys())
            image.getDict().replaceKey(key, keys.getKey(key));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image);
        resources.replaceKey("/XObject", xobjects);
    };
    QPDF pdf;
    pdf.emptyPDF();
    fixtures::addPage(pdf, withImage);
    fixtures::addPage(pdf, fixtures::pageSpec({0, 0, 612, 792}, fixtures::textAt(72, 700, 12, "second page"), 90));
    return fixtures::write(pdf, false);
}

void readEverything(const QByteArray& bytes)
{
    const auto document = SmartPDFDocument::fromData(bytes);
    if (!document)
        return;
    (void)document->title();
    (void)document->extractFoundWords(3);
    for (const auto& page : document->smartPages()) {
        (void)page->extractFoundPage();
        (void)page->renderImage(18);
        (void)page->extractEmbeddedImages();
        (void)page->annotations();
    }
    (void)document->dataRepresentation();
}

} // namespace

TEST(DamagedPdf, RandomDamageIsRefusedOrRead)
{
    const QByteArray good = richPdf();
    ASSERT_TRUE(SmartPDFDocument::fromData(good));
    QRandomGenerator random(20241226);
    for (int round = 0; round < 60; ++round) {
        QByteArray damaged = good;
        const int changes = 1 + static_cast<int>(random.bounded(8));
        for (int i = 0; i < changes; ++i) {
            const qsizetype at = static_cast<qsizetype>(random.bounded(static_cast<quint32>(damaged.size())));
            switch (random.bounded(3)) {
            case 0: damaged[at] = static_cast<char>(random.bounded(256)); break;
            case 1: damaged.remove(at, 1 + random.bounded(16)); break;
            default: damaged.insert(at, QByteArray::number(random.bounded(100000))); break;
            }
        }
        SCOPED_TRACE(round);
        readEverything(damaged);
    }
}

TEST(DamagedPdf, EveryPrefixIsRefusedOrRead)
{
    const QByteArray good = richPdf();
    for (qsizetype length = 0; length < good.size(); length += 97)
        readEverything(good.left(length));
}
