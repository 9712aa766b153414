/*
 * Hands generated payment output to command-line tools and judges it by their exit codes and
 * output. One test writes transfer messages into a temporary folder and has xmllint validate them
 * against the schema; the other draws a payment text as an image and has zbarimg read it back.
 * Both start their tool through one helper that waits for it and collects the result. A tool that
 * is not installed fails the test instead of skipping it.
 */
#include "detail/EpcPayload.h"
#include "detail/QrCodeImage.h"
#include "detail/SepaTransfer.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What the outside tools say of the payment files: the transfer file is a valid credit-transfer
// message, and a banking app's reader gets exactly the payment text out of the code.

const QString kSchema = QStringLiteral(PAPYRANT_TEST_DATA "/schemas/pain.001.001.03.xsd");

struct ToolRun
{
    // Stays at -1 when the tool could not be started, ran out of time or crashed, so it cannot
    // pass for success.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    // Leaving here also destroys the process object, which kills a tool that is still running.
    if (!process.waitForFinished(testsupport::kWaitLimitMs))
        return result;
    // QProcess gives a meaningful exit code only after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The base payment that the cases change. Its debtor IBAN has spaces, the creditor name has
// umlauts and an ampersand that XML must escape, and the amount has one decimal where the message
// writes two, 1234.50.
SepaPayment samplePayment()
{
    SepaPayment p;
    p.debitorName = QStringLiteral("Anna Beispiel");
    p.debitorIban = QStringLiteral("DE89 3704 0044 0532 0130 00");
    p.debitorBic = QStringLiteral("COBADEFFXXX");
    p.creditorName = QStringLiteral("M\u00FCller & S\u00F6hne GmbH");
    p.creditorIban = QStringLiteral("AT611904300234573201");
    p.amount = Decimal::fromString(u"1234.5");
    p.currency = QStringLiteral("EUR");
    p.defaultCurrency = QStringLiteral("EUR");
    p.reason = QStringLiteral("Rechnung 2024-017 vom 05.03.2024");
    return p;
}

class PaymentFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing schema is
        // reported here and not as a tool error.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(kSchema));
    }
    // The file is closed when this returns, so the tool started next finds all the data on disk.
    // Opening for writing also empties an existing file, which lets the cases reuse one name.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PaymentFiles, TheTransferFileIsAValidCreditTransferMessage)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(u"xmllint"_qs).isEmpty()) << "libxml2-utils is not installed";
    struct Case
    {
        const char* name;
        std::function<void(SepaPayment&)> change;
    };
    const Case cases[] = {{"sample", [](SepaPayment&) {}},
                          {"no BIC, no contact, no reason",
                           [](SepaPayment& p) {
                               p.debitorBic.clear();
                               p.creditorName.clear();
                               p.reason.clear();
                           }},
                          {"the longest texts", [](SepaPayment& p) {
                               p.creditorName = QString(90, u'n');
                               p.debitorName = QString(90, u'd');
                               // The schema limits one remittance text to 140 characters, so 200
                               // cannot go out in a single piece.
                               p.reason = QString(200, u'r');
                               p.amount = Decimal::fromString(u"999999999.99");
                           }}};
    for (const Case& c : cases) {
        SepaPayment payment = samplePayment();
        c.change(payment);
        // Each call for an identifier counts up, giving MSG-1-..., then MSG-2-.... The counter is
        // captured by reference and starts again with each case.
        int next = 0;
        const auto xml = SepaTransfer::xml(payment, QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)),
                                           [&] { return QStringLiteral("MSG-%1-0123456789ABCDEF").arg(++next); });
        ASSERT_TRUE(xml.ok()) << c.name;
        const QString file = write(u"sepa.xml"_qs, xml.value().toUtf8());
        const ToolRun lint = run(u"xmllint"_qs, {u"--noout"_qs, u"--schema"_qs, kSchema, file});
        EXPECT_EQ(lint.exitCode, 0) << c.name << "\n" << lint.err.toStdString() << "\n" << xml.value().toStdString();
    }

    // The test itself would see a broken file: a missing amount is against the schema.
    QString broken = SepaTransfer::xml(samplePayment(), QDateTime::currentDateTime(), [] { return u"x"_qs; }).value();
    // If the amount were formatted differently, nothing would be replaced, xmllint would accept
    // the file and the check below would fail.
    broken.replace(u"<InstdAmt Ccy=\"EUR\">1234.50</InstdAmt>"_qs, u"<InstdAmt Ccy=\"EUR\"></InstdAmt>"_qs);
    const ToolRun lint =
        run(u"xmllint"_qs, {u"--noout"_qs, u"--schema"_qs, kSchema, write(u"bad.xml"_qs, broken.toUtf8())});
    EXPECT_NE(lint.exitCode, 0);
}

TEST_F(PaymentFiles, TheCodeReadsBackAsThePaymentText)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(u"zbarimg"_qs).isEmpty()) << "zbar-tools is not installed";
    QrPayment payment;
    payment.currency = QStringLiteral("EUR");
    payment.amount = Decimal::fromString(u"1234.5");
    payment.recipient = QStringLiteral("Acme GmbH");
    payment.iban = QStringLiteral("AT61 1904 3002 3457 3201");
    payment.reason = QStringLiteral("Invoice 2024-017 \"quoted\" & <tagged>");
    const QString text = EpcPayload::text(payment).value();
    // The format goes by line position, so unused fields stay as empty lines: the BIC after SCT,
    // then purpose and structured reference after the amount. The IBAN loses its spaces and 1234.5
    // gains a second decimal.
    EXPECT_EQ(text, u"BCD\n002\n1\nSCT\n\nAcme GmbH\nAT611904300234573201\nEUR1234.50\n\n\n"
                    u"Invoice 2024-017 \"quoted\" & <tagged>");

    const QImage image = QrCodeImage::image(text, QStringLiteral(PAPYRANT_SCRIPTS_DIR), 400);
    ASSERT_FALSE(image.isNull());
    const QString file = dir.filePath(u"code.png"_qs);
    ASSERT_TRUE(image.save(file));
    // The order of the options counts: all symbologies are switched off first, then QR alone is
    // switched on. Raw output leaves out the symbol type that would otherwise precede the text.
    const ToolRun read = run(u"zbarimg"_qs, {u"--quiet"_qs, u"--raw"_qs, u"-Sdisable"_qs, u"-Sqrcode.enable"_qs, file});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    QByteArray decoded = read.out;
    ASSERT_TRUE(decoded.endsWith('\n')); // zbarimg ends each symbol with a line feed
    // Removes just that one byte; trimming would hide a line feed that belonged to the code
    // itself.
    decoded.chop(1);
    EXPECT_EQ(QString::fromUtf8(decoded), text);
}

} // namespace
