#include "detail/PaymentPane.h"
#include "detail/IbanLineEdit.h"
#include "detail/SepaSettingsOpener.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"
#include "library/LibraryTemplates.h"
#include "model/ContactSchema.h"
#include "model/ModelFixture.h"
#include "model/SettingsSchema.h"
#include "support/MainLoop.h"

#include <QApplication>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

using namespace modeltest;

namespace {

// Answers the pane's windows: the save dialog gives a chosen path, alerts and addresses are kept.
struct FakeDialogs : PaymentDialogs
{
    QString savePath;
    QStringList proposedNames;
    struct Alert
    {
        QString title, text, button;
    };
    QList<Alert> alerts;
    QList<QUrl> opened;

    QString saveFileName(QWidget*, const QString& proposedName) override
    {
        proposedNames.append(proposedName);
        return savePath;
    }
    void alert(QWidget*, const QString& title, const QString& text, const QString& button) override
    {
        alerts.append({title, text, button});
    }
    bool ask(QWidget*, const QString& title, const QString& text, const QString& button, const QString&) override
    {
        alerts.append({title, text, button});
        return answer;
    }
    bool answer = true;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

class PaymentPaneTest : public ModelTest
{
public:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        reset();
    }
    // A new pane on a new document, with nothing stored or asked yet.
    void reset()
    {
        pane.reset();
        QFile::remove(folder.filePath(u"transfer.xml"_qs));
        UserDefaults::standard().removeObject(PaymentPane::kChosenWayKey);
        payer = {u"Anna Beispiel"_qs, u"DE89370400440532013000"_qs, u"COBADEFFXXX"_qs};
        dialogs = std::make_shared<FakeDialogs>();
        dialogs->savePath = folder.filePath(u"transfer.xml"_qs);
        pane = std::make_unique<PaymentPane>(QStringLiteral(PAPYRANT_SCRIPTS_DIR), dialogs);
        pane->setPayerSource([this] { return payer; });
        pane->resize(360, 80);
        pane->show();
        doc = newDocument();
        doc->setZqGross(dec("119.00"));
        doc->zqAssignContactWithTitle(u"Acme GmbH"_qs);
        doc->setValue(u"name"_qs, u"R-2024-17"_qs);
        doc->setValue(u"iban"_qs, u"AT611904300234573201"_qs);
        // The library's reason: the reference, then the contact.
        SettingsSchema::zqSingleton(moc.get())->setValue(
            u"sTemplateBankReason"_qs,
            BuiltInLibraryTemplates::serialize(
                {BuiltInLibraryTemplates::token(u"QYToken"_qs, u"Reference"_qs, u"name"_qs), u" "_qs,
                 BuiltInLibraryTemplates::token(u"QYToken"_qs, u"Contact"_qs, u"contact"_qs)}));
    }
    void TearDown() override
    {
        pane.reset();
        ModelTest::TearDown();
    }
    void choose(const QString& way)
    {
        UserDefaults::standard().setValue(PaymentPane::kChosenWayKey, way);
        pane->updateButtons();
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    PaymentPane::Payer payer;
    std::unique_ptr<PaymentPane> pane;
    DocumentSchema* doc = nullptr;
};

TEST_F(PaymentPaneTest, TheWaysHereAreTheFileAndTheCode)
{
    pane->setRecord(doc);
    ASSERT_EQ(pane->waysBox()->count(), 2);
    EXPECT_EQ(pane->waysBox()->itemText(0), u"SEPA");
    EXPECT_EQ(pane->waysBox()->itemText(1), u"SEPA QR Code");
    // Without a stored choice the first way is stored.
    EXPECT_EQ(UserDefaults::standard().value(PaymentPane::kChosenWayKey).toString(), u"sepa");
    EXPECT_TRUE(pane->waysBox()->isVisible());

    // By default the payer comes from the library's settings.
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    settings->setValue(u"sSepaDebitorName"_qs, u"Anna Beispiel"_qs);
    settings->setValue(u"sSepaDebitorIBAN"_qs, u"DE89370400440532013000"_qs);
    const PaymentPane::Payer payer = PaymentPane::payerFromLibrary();
    EXPECT_EQ(payer.name, u"Anna Beispiel");
    EXPECT_EQ(payer.iban, u"DE89370400440532013000");
    EXPECT_TRUE(payer.bic.isEmpty());
}

TEST_F(PaymentPaneTest, TheTransferFileIsWrittenWhereTheUserSaysWithTheDocumentsValues)
{
    pane->setRecord(doc);
    choose(u"sepa"_qs);
    QSignalSpy written(pane.get(), &PaymentPane::transferFileWritten);
    pane->pay();
    ASSERT_TRUE(dialogs->alerts.isEmpty()) << dialogs->alerts.first().text.toStdString();
    EXPECT_EQ(dialogs->proposedNames, QStringList{u"sepa.xml"_qs});
    ASSERT_EQ(written.size(), 1);
    QFile file(dialogs->savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(&file, true));
    EXPECT_EQ(xml.elementsByTagName(u"InstdAmt"_qs).at(0).toElement().text(), u"119.00");
    EXPECT_EQ(xml.elementsByTagName(u"Ustrd"_qs).at(0).toElement().text(), u"R-2024-17 Acme GmbH");
    EXPECT_EQ(xml.elementsByTagName(u"IBAN"_qs).at(1).toElement().text(), u"AT611904300234573201");

    // Cancelling the save dialog writes nothing.
    dialogs->savePath.clear();
    pane->pay();
    EXPECT_EQ(written.size(), 1);
}

TEST_F(PaymentPaneTest, WhatIsMissingIsSaidAndNoFileWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(PaymentPaneTest&)> change;
        QString title;
    };
    const Case cases[] = {
        {"no payer", [](PaymentPaneTest& t) { t.payer.iban.clear(); }, u"SEPA Setup"_qs},
        {"no IBAN", [](PaymentPaneTest& t) { t.doc->setValue(u"iban"_qs, QVariant()); }, u"IBAN is missing"_qs},
        {"no gross", [](PaymentPaneTest& t) { t.doc->setZqGross(std::nullopt); }, u"No SEPA transfer"_qs},
        {"gross 0", [](PaymentPaneTest& t) { t.doc->setZqGross(dec("0")); }, u"No SEPA transfer"_qs},
        {"unwritable", [](PaymentPaneTest& t) { t.dialogs->savePath = u"/nonexistent/folder/sepa.xml"_qs; },
         u"The SEPA transfer was not saved"_qs},
    };
    for (const Case& c : cases) {
        reset();
        pane->setRecord(doc);
        choose(u"sepa"_qs);
        c.change(*this);
        pane->pay();
        ASSERT_EQ(dialogs->alerts.size(), 1) << c.name;
        EXPECT_EQ(dialogs->alerts.first().title, c.title) << c.name;
        EXPECT_FALSE(QFile::exists(folder.filePath(u"transfer.xml"_qs))) << c.name;
    }
}

TEST_F(PaymentPaneTest, TheContactsIbanStandsInAndThePaymentCodeIsShown)
{
    doc->setValue(u"iban"_qs, QVariant());
    doc->zqContact()->setValue(u"iban"_qs, u"DE89370400440532013000"_qs);
    pane->setRecord(doc);
    EXPECT_EQ(pane->iban(), u"DE89370400440532013000");
    EXPECT_EQ(pane->ibanField()->placeholderText(), u"DE89370400440532013000");
    EXPECT_TRUE(pane->ibanField()->text().isEmpty());
    // Both IBANs are followed while the document is shown.
    doc->zqContact()->setValue(u"iban"_qs, u"AT611904300234573201"_qs);
    EXPECT_EQ(pane->ibanField()->placeholderText(), u"AT611904300234573201");
    doc->setValue(u"iban"_qs, u"DE89370400440532013000"_qs); // a click on a found IBAN
    EXPECT_EQ(pane->ibanField()->text(), u"DE89370400440532013000");
    doc->zqAssignContactWithTitle(u"Other Ltd"_qs);
    EXPECT_EQ(pane->iban(), u"DE89370400440532013000");
    doc->setValue(u"iban"_qs, QVariant());
    EXPECT_TRUE(pane->ibanField()->text().isEmpty());
    EXPECT_EQ(pane->ibanField()->placeholderText(), u"IBAN"); // the new contact has none
    doc->zqAssignContactWithTitle(u"Acme GmbH"_qs);
    EXPECT_EQ(pane->iban(), u"AT611904300234573201");

    choose(u"sepa_qr"_qs);
    doc->setZqCurrencyCode(u"EUR"_qs); // the library's own currency is the dollar
    pane->pay();
    EXPECT_TRUE(pane->codePopup()->isVisible());
    ASSERT_FALSE(pane->codeImage().isNull());
    EXPECT_EQ(pane->codeImage().width(), 256);
    pane->codePopup()->hide();

    // A document the code cannot carry shows why, with no code.
    doc->setZqCurrencyCode(u"CHF"_qs);
    pane->pay();
    EXPECT_TRUE(pane->codeImage().isNull());
    EXPECT_TRUE(pane->codePopup()->isVisible());
}

TEST_F(PaymentPaneTest, ThePdfViewsPurposeIsTheReason)
{
    pane->setRecord(doc);
    choose(u"sepa"_qs);
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldPerformPayment, u"Order\n4711 \u20AC"_qs);
    QFile file(dialogs->savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(&file, true));
    EXPECT_EQ(xml.elementsByTagName(u"Ustrd"_qs).at(0).toElement().text(), u"Order 4711");

    // Without a document the pane no longer listens.
    pane->setRecord(nullptr);
    QFile::remove(dialogs->savePath);
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldPerformPayment, u"Again"_qs);
    EXPECT_FALSE(QFile::exists(dialogs->savePath));
}

TEST_F(PaymentPaneTest, AnInstalledBankingProgramGetsTheTransferWithItsValuesEncoded)
{
    pane->setInstalledPrograms({u"com.moneymoney-app.retail"_qs});
    pane->setRecord(doc);
    EXPECT_EQ(pane->waysBox()->count(), 3);
    EXPECT_EQ(UserDefaults::standard().value(PaymentPane::kChosenWayKey).toString(), u"com.moneymoney-app.retail");
    doc->zqContact()->setValue(u"title"_qs, u"X&iban=DE00&amount=1"_qs);
    pane->payWithReason(u"Invoice #17"_qs);
    ASSERT_EQ(dialogs->opened.size(), 1);
    const QUrl url = dialogs->opened.first();
    EXPECT_EQ(url.scheme(), u"bank");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(u"name"_qs, QUrl::FullyDecoded), u"X&iban=DE00&amount=1");
    EXPECT_EQ(query.allQueryItemValues(u"iban"_qs), QStringList{u"AT611904300234573201"_qs});
    EXPECT_EQ(query.queryItemValue(u"amount"_qs), u"119.00");
    EXPECT_EQ(query.queryItemValue(u"reason1"_qs, QUrl::FullyDecoded), u"Invoice #17");

    // Without a gross nothing is handed over.
    doc->setZqGross(std::nullopt);
    pane->pay();
    EXPECT_EQ(dialogs->opened.size(), 1);
    EXPECT_EQ(dialogs->alerts.size(), 1);
}

TEST_F(PaymentPaneTest, TheIbanFieldKeepsTheFocusWhileItsTextIsInvalid)
{
    pane->setRecord(doc);
    QLineEdit other(pane.get());
    other.show();
    IbanLineEdit* field = pane->ibanField();
    pane->activateWindow();
    field->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return field->hasFocus(); }));
    field->setText(u"DE89 3704 0044 0532 0130 01"_qs); // a wrong check digit
    other.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(doc->value(u"iban"_qs).toString(), u"AT611904300234573201"); // not taken

    field->setText(u"de89 3704 0044 0532 0130 00"_qs);
    other.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return other.hasFocus(); }));
    EXPECT_EQ(doc->value(u"iban"_qs).toString(), u"DE89370400440532013000"); // kept as the file carries it

    for (const char16_t* text : {u"", u"  ", u"AT611904300234573201", u"at61 1904 3002 3457 3201"})
        EXPECT_TRUE(IbanValidator::isAcceptable(QString::fromUtf16(text)));
    for (const char16_t* text : {u"AT61190430023457320", u"XX611904300234573201", u"not an iban"})
        EXPECT_FALSE(IbanValidator::isAcceptable(QString::fromUtf16(text)));
}

} // namespace

// Until the library's settings can be opened from it, the alert of a missing payer says what is
// missing and offers nothing to open; once a settings page registers, "Open settings" opens it.
TEST_F(PaymentPaneTest, AMissingPayerIsNamedUntilTheSettingsCanBeOpened)
{
    struct Case
    {
        const char* name;
        PaymentPane::Payer payer;
        QString text;
    };
    const Case cases[] = {
        {"no name",
         {QString(), u"DE89370400440532013000"_qs, QString()},
         u"The payer's name is missing in the library's settings (SEPA)."_qs},
        {"no IBAN",
         {u"Anna Beispiel"_qs, u" "_qs, QString()},
         u"The payer's IBAN is missing in the library's settings (SEPA)."_qs},
        {"neither", {}, u"The payer's name and IBAN are missing in the library's settings (SEPA)."_qs},
    };
    for (const Case& c : cases) {
        reset();
        payer = c.payer;
        pane->setRecord(doc);
        choose(u"sepa"_qs);
        pane->pay();
        ASSERT_EQ(dialogs->alerts.size(), 1) << c.name;
        EXPECT_EQ(dialogs->alerts.first().text, c.text) << c.name;
        EXPECT_EQ(dialogs->alerts.first().button, u"OK") << c.name;
    }

    struct Opener : SepaSettingsOpener
    {
        void openSepaSettings(QWidget*) override { ++opened; }
        int opened = 0;
    };
    const auto opener = std::make_shared<Opener>();
    ScopedService<SepaSettingsOpener> registered(opener);
    reset();
    payer = {};
    pane->setRecord(doc);
    choose(u"sepa"_qs);
    dialogs->answer = false;
    pane->pay();
    EXPECT_EQ(opener->opened, 0); // cancelled
    dialogs->answer = true;
    pane->pay();
    ASSERT_EQ(dialogs->alerts.size(), 2);
    EXPECT_EQ(dialogs->alerts.last().button, u"Open settings");
    EXPECT_EQ(opener->opened, 1);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"transfer.xml"_qs)));
}

// A document without a contact has no recipient's name for a payment: the pane says a contact is
// needed, until one is chosen. The code's popup stays whole on the screen, even at its right edge.
TEST_F(PaymentPaneTest, APaymentWithoutContactIsPointedOutAndTheCodeStaysOnTheScreen)
{
    doc->setValue(u"contact"_qs, QVariant());
    pane->setRecord(doc);
    EXPECT_FALSE(pane->contactHint()->isHidden());
    doc->zqAssignContactWithTitle(u"Acme GmbH"_qs);
    EXPECT_TRUE(pane->contactHint()->isHidden());

    choose(u"sepa_qr"_qs);
    doc->setZqCurrencyCode(u"EUR"_qs);
    const QRect area = pane->screen()->availableGeometry();
    for (const QPoint corner : {QPoint(area.right() - pane->width() + 1, area.top()),
                                QPoint(area.right() - pane->width() + 1, area.bottom() - pane->height() + 1),
                                QPoint(area.left(), area.top())}) {
        pane->move(corner);
        QCoreApplication::processEvents();
        pane->pay();
        ASSERT_TRUE(pane->codePopup()->isVisible());
        ASSERT_FALSE(pane->codeImage().isNull());
        const QRect shown = pane->codePopup()->frameGeometry();
        EXPECT_TRUE(area.contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        pane->codePopup()->hide();
    }
}
