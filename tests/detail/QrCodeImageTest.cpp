#include "detail/QrCodeImage.h"
#include "detail/EpcPayload.h"

#include <gtest/gtest.h>

namespace {

TEST(QrCodeImage, TheScriptDrawsThePaymentCode)
{
    QrPayment payment;
    payment.amount = Decimal::fromString(u"99.9");
    payment.recipient = QStringLiteral("Acme GmbH");
    payment.iban = QStringLiteral("DE89370400440532013000");
    payment.reason = QStringLiteral("Invoice 17 \"quoted\" ')(");
    const QString text = EpcPayload::text(payment).value();

    const QImage image = QrCodeImage::image(text, QStringLiteral(PAPYRANT_SCRIPTS_DIR), 290);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(290, 290));
    // 37 modules and a quiet zone of 4 on each side: 45 cells of about 6.4 pixels. The top-left
    // corner is quiet, the finder pattern's corner dark.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(qGray(image.pixel(28, 28)), 0);
    EXPECT_TRUE(image.save(QStringLiteral("payment-code.png")));

    EXPECT_TRUE(QrCodeImage::image(QString(), QStringLiteral(PAPYRANT_SCRIPTS_DIR)).isNull());
    EXPECT_TRUE(QrCodeImage::image(text, QStringLiteral("/nonexistent")).isNull());
}

TEST(QrCodeImage, OnlySvgDataUrlsAreTaken)
{
    EXPECT_EQ(QrCodeImage::svgFromDataUrl(u"data:image/svg+xml;utf8,%3Csvg%2F%3E"_qs), QByteArray("<svg/>"));
    EXPECT_EQ(QrCodeImage::svgFromDataUrl(u"data:image/svg+xml;base64,PHN2Zy8+"_qs), QByteArray("<svg/>"));
    for (const char16_t* other : {u"file:///etc/passwd", u"https://example.com/qr.svg", u"data:text/html,<b>"})
        EXPECT_TRUE(QrCodeImage::svgFromDataUrl(QString::fromUtf16(other)).isEmpty());
}

} // namespace
