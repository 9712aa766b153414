#include "detail/PaymentPane.h"

#include "detail/EpcPayload.h"
#include "detail/IbanLineEdit.h"
#include "detail/PaymentReason.h"
#include "detail/PaymentWays.h"
#include "detail/QrCodeImage.h"
#include "detail/SepaSettingsOpener.h"
#include "detail/SepaTransfer.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"
#include "library/LibraryTemplates.h"
#include "model/AttributeKeys.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/ExportServices.h"
#include "model/LibraryServices.h"
#include "model/ModelUtilities.h"
#include "model/SettingsSchema.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class StandardDialogs : public PaymentDialogs
{
public:
    QString saveFileName(QWidget* parent, const QString& proposedName) override
    {
        return QFileDialog::getSaveFileName(parent, lc(QStringLiteral("Save SEPA transfer")), proposedName,
                                            lc(QStringLiteral("XML files")) + QStringLiteral(" (*.xml)"));
    }
    void alert(QWidget* parent, const QString& title, const QString& text, const QString& button) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        box.addButton(button, QMessageBox::AcceptRole);
        box.exec();
    }
    bool ask(QWidget* parent, const QString& title, const QString& text, const QString& button,
             const QString& cancel) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        QPushButton* chosen = box.addButton(button, QMessageBox::AcceptRole);
        box.addButton(cancel, QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == chosen;
    }
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// What the payer's settings lack, for the alert shown while they cannot be opened from it.
QString missingPayerText(const PaymentPane::Payer& payer)
{
    const bool name = payer.name.trimmed().isEmpty();
    const bool iban = payer.iban.trimmed().isEmpty();
    if (name && iban)
        return lc(QStringLiteral("The payer's name and IBAN are missing in the library's settings (SEPA)."));
    if (name)
        return lc(QStringLiteral("The payer's name is missing in the library's settings (SEPA)."));
    return lc(QStringLiteral("The payer's IBAN is missing in the library's settings (SEPA)."));
}

QString wayTitle(const QString& identifier)
{
    if (identifier == PaymentWays::kSepa)
        return lc(QStringLiteral("SEPA"));
    if (identifier == PaymentWays::kSepaQr)
        return lc(QStringLiteral("SEPA QR Code"));
    return identifier;
}

QString contactTitle(const DocumentSchema& doc)
{
    return doc.zqContactTitle().trimmed();
}

QString currencyOf(const DocumentSchema& doc)
{
    if (!doc.zqCurrencyCode().isEmpty())
        return doc.zqCurrencyCode();
    if (!doc.defaultCurrencyCode().isEmpty())
        return doc.defaultCurrencyCode();
    return QStringLiteral("EUR");
}

QString sepaErrorText(SepaError error)
{
    switch (error) {
    case SepaError::MissingDebitor:
        return lc(QStringLiteral("Debitor name and IBAN are required settings for SEPA support."));
    case SepaError::MissingCreditorIban:
        return lc(QStringLiteral("The IBAN is required to generate a SEPA XML transaction request."));
    case SepaError::InvalidDebitorIban:
        return lc(QStringLiteral("The debitor IBAN in the settings is not a valid IBAN."));
    case SepaError::InvalidCreditorIban: return lc(QStringLiteral("The IBAN of this document is not a valid IBAN."));
    case SepaError::InvalidDebitorBic: return lc(QStringLiteral("The debitor BIC in the settings is not a valid BIC."));
    case SepaError::MissingAmount: return lc(QStringLiteral("A transfer needs a gross amount above zero."));
    case SepaError::InvalidAmount: return lc(QStringLiteral("The gross amount cannot be transferred with SEPA."));
    case SepaError::MissingTemplate: return lc(QStringLiteral("The transfer template is missing."));
    }
    return {};
}

QString epcErrorText(EpcError error)
{
    switch (error) {
    case EpcError::NotEuro: return lc(QStringLiteral("Payment codes carry euro amounts only."));
    case EpcError::MissingIban: return lc(QStringLiteral("The IBAN is missing."));
    case EpcError::InvalidIban: return lc(QStringLiteral("The IBAN is not valid."));
    case EpcError::InvalidBic: return lc(QStringLiteral("The BIC is not valid."));
    case EpcError::MissingAmount: return lc(QStringLiteral("A payment needs a gross amount above zero."));
    case EpcError::InvalidAmount: return lc(QStringLiteral("The gross amount cannot be paid with a payment code."));
    case EpcError::MissingName: return lc(QStringLiteral("The recipient's name is missing."));
    case EpcError::TooLong: return lc(QStringLiteral("The payment does not fit into a payment code."));
    }
    return {};
}

SettingsSchema* librarySettings()
{
    const std::shared_ptr<LibraryServices> services = libraryServices();
    LibraryServices::Library* library = services ? services->currentLibrary() : nullptr;
    return library ? library->settingsShare() : nullptr;
}

} // namespace

PaymentPane::Payer PaymentPane::payerFromLibrary()
{
    const SettingsSchema* settings = librarySettings();
    if (!settings)
        return {};
    return {settings->stringValue(attr::sSepaDebitorName), settings->stringValue(attr::sSepaDebitorIBAN),
            settings->stringValue(attr::sSepaDebitorBIC)};
}

QString PaymentPane::reasonFromLibrary(const DocumentSchema& document)
{
    const SettingsSchema* settings = librarySettings();
    const QString templateText = settings ? settings->stringValue(attr::sTemplateBankReason) : QString();
    if (templateText.isEmpty())
        return {};
    if (auto templates = exportServices()) {
        if (auto reason = templates->stringForObject(document, templateText))
            return *reason;
    }
    // The values the template's tokens read, by their attribute names.
    QVariantMap object;
    for (const char16_t* key :
         {u"name", u"title", u"gross", u"tax", u"date", u"paymentDate", u"notes", u"iban", u"currencyCode", u"uid"})
        object.insert(QString::fromUtf16(key), document.value(QString::fromUtf16(key)));
    object.insert(QStringLiteral("contact"), document.zqContactTitle());
    return libraryTemplates()->stringForObject(object, templateText).value_or(QString());
}

std::shared_ptr<PaymentDialogs> PaymentDialogs::standard()
{
    return std::make_shared<StandardDialogs>();
}

PaymentPane::PaymentPane(QString scriptsFolder, std::shared_ptr<PaymentDialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      m_scriptsFolder(std::move(scriptsFolder)),
      m_dialogs(std::move(dialogs)),
      m_payer(payerFromLibrary),
      m_reason(reasonFromLibrary),
      m_self(std::make_shared<PaymentPane*>(this))
{
    // The hosting pane gives the margins and the title, in line with the panes above.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The IBAN takes the whole width of the pane (it is up to 34 characters); the button and the way
    // of payment go below it.
    m_ibanField = new IbanLineEdit(this);
    m_ibanField->setObjectName(QStringLiteral("ibanField"));
    layout->addWidget(m_ibanField);
    auto* row = new QHBoxLayout;
    m_payButton = new QToolButton(this);
    m_payButton->setObjectName(QStringLiteral("payButton"));
    m_payButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(m_payButton);
    m_ways = new QComboBox(this);
    m_ways->setObjectName(QStringLiteral("paymentWays"));
    row->addWidget(m_ways, 1);
    layout->addLayout(row);
    m_contactHint =
        new QLabel(lc(QStringLiteral("A payment needs a contact: choose the recipient as the contact.")), this);
    m_contactHint->setObjectName(QStringLiteral("contactHint"));
    m_contactHint->setWordWrap(true);
    m_contactHint->setForegroundRole(QPalette::PlaceholderText);
    m_contactHint->hide();
    layout->addWidget(m_contactHint);

    m_codePopup = new QFrame(this, Qt::Popup);
    m_codePopup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(m_codePopup);
    m_codeLabel = new QLabel(m_codePopup);
    m_codeLabel->setAlignment(Qt::AlignCenter);
    m_codeText = new QLabel(m_codePopup);
    m_codeText->setWordWrap(true);
    m_codeText->setAlignment(Qt::AlignCenter);
    popupLayout->addWidget(m_codeLabel);
    popupLayout->addWidget(m_codeText);

    connect(m_payButton, &QToolButton::clicked, this, [this] { pay(); });
    connect(m_ways, &QComboBox::activated, this, [this](int index) {
        // A new choice is stored and pays at once.
        UserDefaults::standard().setValue(kChosenWayKey, m_ways->itemData(index));
        UserDefaults::standard().synchronize();
        updateButtons();
        pay();
    });
    connect(m_ibanField, &QLineEdit::editingFinished, this, [this] { ibanEdited(); });
    setEnabled(false);
}

PaymentPane::~PaymentPane()
{
    setRecord(nullptr);
}

void PaymentPane::setInstalledPrograms(const QStringList& programs)
{
    m_installed = programs;
    updateButtons();
}

void PaymentPane::setRecord(DocumentSchema* record)
{
    if (m_paymentObserver)
        NotificationCenter::defaultCenter().removeObserver(m_paymentObserver);
    m_paymentObserver = 0;
    stopObservingIban();
    m_record = record;
    m_codePopup->hide();
    setEnabled(record != nullptr);
    if (!record) {
        m_ibanField->clear();
        return;
    }
    m_ibanField->setText(record->value(attr::iban).toString());
    const std::weak_ptr<PaymentPane*> self = m_self;
    // "Payment with purpose" of the PDF view hands over the selected text.
    m_paymentObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldPerformPayment, nullptr, [self](const Notification& notification) {
            if (const std::shared_ptr<PaymentPane*> pane = self.lock())
                (*pane)->payWithReason(notification.value.toString());
        });
    observeIban();
    updateButtons();
}

void PaymentPane::observeIban()
{
    const std::weak_ptr<PaymentPane*> self = m_self;
    const auto changed = [self](ManagedObject&, const QString& key) {
        const std::shared_ptr<PaymentPane*> pane = self.lock();
        if (!pane || !(*pane)->m_record)
            return;
        PaymentPane& p = **pane;
        if (key == u"contact") {
            // Another contact: its IBAN is followed instead.
            p.stopObservingIban();
            p.observeIban();
        }
        if (!p.m_ibanField->hasFocus())
            p.m_ibanField->setText(p.m_record->value(attr::iban).toString());
        p.updateButtons();
    };
    m_recordObserver = m_record->addObserver(QString(), [changed](ManagedObject& object, const QString& key) {
        if (key.isEmpty() || key == u"iban" || key == u"contact")
            changed(object, key);
    });
    m_contact = m_record->zqContact();
    if (m_contact)
        m_contactObserver = m_contact->addObserver(attr::iban, changed);
}

void PaymentPane::stopObservingIban()
{
    if (m_record && m_recordObserver)
        m_record->removeObserver(m_recordObserver);
    if (m_contact && m_contactObserver)
        m_contact->removeObserver(m_contactObserver);
    m_recordObserver = 0;
    m_contactObserver = 0;
    m_contact = nullptr;
}

QString PaymentPane::iban() const
{
    if (!m_record)
        return {};
    const QString own = m_record->value(attr::iban).toString().trimmed();
    if (!own.isEmpty())
        return own;
    if (const ContactSchema* contact = m_record->zqContact())
        return contact->iban().trimmed();
    return {};
}

void PaymentPane::updateButtons()
{
    const QString shown = iban();
    m_ibanField->setPlaceholderText(shown.isEmpty() ? lc(QStringLiteral("IBAN")) : shown);
    const QStringList ways = PaymentWays::ways(m_installed);
    const QString stored = UserDefaults::standard().value(kChosenWayKey).toString();
    const QString chosen = PaymentWays::chosen(ways, stored);
    if (chosen != stored && !chosen.isEmpty()) {
        UserDefaults::standard().setValue(kChosenWayKey, chosen);
        UserDefaults::standard().synchronize();
    }
    m_ways->clear();
    for (const QString& way : ways)
        m_ways->addItem(wayTitle(way), way);
    m_ways->setCurrentIndex(std::max(0, static_cast<int>(ways.indexOf(chosen))));
    m_ways->setVisible(ways.size() >= 2);
    m_payButton->setText(chosen == PaymentWays::kSepaQr ? lc(QStringLiteral("QR Code")) : lc(QStringLiteral("Pay")));
    m_payButton->setToolTip(wayTitle(chosen));
    // Without a contact the recipient's name is unknown: a bank shows "NOTPROVIDED" as the payee.
    m_contactHint->setVisible(m_record && contactTitle(*m_record).isEmpty());
}

void PaymentPane::ibanEdited()
{
    if (!m_record || !m_ibanField->isAcceptable())
        return;
    const QString text = SepaTransfer::compactIban(m_ibanField->text());
    if (text == m_record->value(attr::iban).toString())
        return;
    m_record->setValue(attr::iban, text.isEmpty() ? QVariant() : QVariant(text));
    updateButtons();
}

void PaymentPane::pay()
{
    if (!m_record)
        return;
    payWithReason(m_reason ? m_reason(*m_record) : QString());
}

void PaymentPane::payWithReason(const QString& reason)
{
    if (!m_record)
        return;
    const QString normalized = PaymentReason::normalize(reason).value_or(QString());
    const QString identifier = UserDefaults::standard().value(kChosenWayKey).toString();
    switch (PaymentWays::wayFor(identifier)) {
    case PaymentWays::Way::Help:
        m_dialogs->alert(this, lc(QStringLiteral("Payment")),
                         lc(QStringLiteral("Choose a way of payment in the menu beside the IBAN.")),
                         lc(QStringLiteral("OK")));
        return;
    case PaymentWays::Way::SepaFile: paySepaFile(normalized); return;
    case PaymentWays::Way::QrCode: payQrCode(normalized); return;
    case PaymentWays::Way::IFinance:
    case PaymentWays::Way::Generic: handOff(identifier, normalized); return;
    }
}

void PaymentPane::paySepaFile(const QString& reason)
{
    const Payer payer = m_payer ? m_payer() : Payer();
    if (payer.name.trimmed().isEmpty() || payer.iban.trimmed().isEmpty()) {
        if (const auto settings = sepaSettingsOpener()) {
            if (m_dialogs->ask(this, lc(QStringLiteral("SEPA Setup")), sepaErrorText(SepaError::MissingDebitor),
                               lc(QStringLiteral("Open settings")), lc(QStringLiteral("Cancel"))))
                settings->openSepaSettings(window());
        } else {
            m_dialogs->alert(this, lc(QStringLiteral("SEPA Setup")), missingPayerText(payer), lc(QStringLiteral("OK")));
        }
        return;
    }
    const QString creditorIban = iban();
    if (creditorIban.isEmpty()) {
        m_dialogs->alert(this, lc(QStringLiteral("IBAN is missing")), sepaErrorText(SepaError::MissingCreditorIban),
                         lc(QStringLiteral("OK")));
        return;
    }
    SepaPayment payment;
    payment.debitorName = payer.name;
    payment.debitorIban = payer.iban;
    payment.debitorBic = payer.bic;
    payment.creditorName = contactTitle(*m_record);
    payment.creditorIban = creditorIban;
    payment.amount = m_record->zqGross();
    payment.currency = currencyOf(*m_record);
    payment.defaultCurrency = m_record->defaultCurrencyCode();
    payment.reason = reason;
    const auto xml = SepaTransfer::xml(payment, QDateTime::currentDateTime(), [] { return zqUUID(); });
    if (!xml.ok()) {
        m_dialogs->alert(this, lc(QStringLiteral("No SEPA transfer")), sepaErrorText(xml.error()),
                         lc(QStringLiteral("OK")));
        return;
    }
    MuraLogger::debug(QStringLiteral("#detail SEPA transfer made for ") + m_record->uid());
    const QString path = m_dialogs->saveFileName(this, lc(QStringLiteral("sepa")) + QStringLiteral(".xml"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray bytes = xml.value().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_dialogs->alert(this, lc(QStringLiteral("The SEPA transfer was not saved")), file.errorString(),
                         lc(QStringLiteral("OK")));
        return;
    }
    emit transferFileWritten(path);
}

void PaymentPane::payQrCode(const QString& reason)
{
    m_codeImage = QImage();
    m_codeLabel->clear();
    m_codeText->clear();
    QrPayment payment;
    payment.currency = currencyOf(*m_record);
    payment.amount = m_record->zqGross();
    const QString recipient = contactTitle(*m_record);
    payment.recipient = recipient.isEmpty() ? QStringLiteral("NOTPROVIDED") : recipient;
    payment.iban = iban();
    payment.reason = reason.left(QrPayment::kMaxReasonLength);
    const auto text = EpcPayload::text(payment);
    if (text.ok())
        m_codeImage = QrCodeImage::image(text.value(), m_scriptsFolder, 256);
    if (!m_codeImage.isNull()) {
        m_codeLabel->setPixmap(QPixmap::fromImage(m_codeImage));
        m_codeText->setText(lc(QStringLiteral("Scan the code with your banking app.")));
    } else {
        m_codeText->setText(text.ok() ? lc(QStringLiteral("The payment code could not be drawn."))
                                      : epcErrorText(text.error()));
    }
    placeCodePopup();
    m_codePopup->show();
}

void PaymentPane::placeCodePopup()
{
    m_codePopup->adjustSize();
    const QSize size = m_codePopup->size();
    // On the button's right; on its left when the screen ends there; never off the screen.
    QPoint at = m_payButton->mapToGlobal(QPoint(m_payButton->width(), 0));
    const QScreen* screen = m_payButton->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (at.x() + size.width() > area.right() + 1)
            at.setX(m_payButton->mapToGlobal(QPoint(0, 0)).x() - size.width());
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    m_codePopup->move(at);
}

void PaymentPane::handOff(const QString& identifier, const QString& reason)
{
    PaymentWays::Transfer transfer;
    transfer.name = contactTitle(*m_record);
    transfer.iban = iban();
    transfer.amount = m_record->zqGross();
    transfer.reason = reason;
    const QUrl url = PaymentWays::wayFor(identifier) == PaymentWays::Way::IFinance ? PaymentWays::iFinanceUrl(transfer)
                                                                                   : PaymentWays::genericUrl(transfer);
    if (url.isEmpty()) {
        m_dialogs->alert(this, lc(QStringLiteral("No payment")), sepaErrorText(SepaError::MissingAmount),
                         lc(QStringLiteral("OK")));
        return;
    }
    MuraLogger::debug(QStringLiteral("#detail payment handed to ") + identifier);
    if (!m_dialogs->openUrl(url))
        m_dialogs->alert(this, lc(QStringLiteral("No payment")), lc(QStringLiteral("No program took the payment.")),
                         lc(QStringLiteral("OK")));
}
