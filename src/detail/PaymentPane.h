#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class ContactSchema;
class DocumentSchema;
class IbanLineEdit;
class QComboBox;
class QFrame;
class QLabel;
class QToolButton;

// The windows the payment pane opens, behind one interface so that tests answer them.
class PaymentDialogs
{
public:
    virtual ~PaymentDialogs() = default;
    // The file to write the transfer to; empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& proposedName) = 0;
    virtual void alert(QWidget* parent, const QString& title, const QString& text, const QString& button) = 0;
    // An alert with a second button that cancels; whether the first was chosen.
    virtual bool ask(QWidget* parent, const QString& title, const QString& text, const QString& button,
                     const QString& cancel) = 0;
    // Hands an address to the program that takes it; false when none did.
    virtual bool openUrl(const QUrl& url) = 0;
    // The standard ones: a save dialog, a message box, the desktop's URL handler.
    static std::shared_ptr<PaymentDialogs> standard();
};

// The payment pane: the creditor's IBAN of the shown document and the payment, as a SEPA
// credit-transfer file, a payment QR code, or the hand-off to a banking program. The way is
// chosen in the pane's menu and kept for all libraries under "QYPrefPayAppID".
class PaymentPane : public QWidget
{
    Q_OBJECT
public:
    // The payer of the transfer file, from the library's settings.
    struct Payer
    {
        QString name;
        QString iban;
        QString bic;
    };
    using PayerSource = std::function<Payer()>;
    // The transfer reason of a payment started from the pane itself.
    using ReasonSource = std::function<QString(const DocumentSchema&)>;

    PaymentPane(QString scriptsFolder, std::shared_ptr<PaymentDialogs> dialogs = PaymentDialogs::standard(),
                QWidget* parent = nullptr);
    ~PaymentPane() override;

    void setRecord(DocumentSchema* record);
    DocumentSchema* record() const { return m_record; }
    void setPayerSource(PayerSource source) { m_payer = std::move(source); }
    void setReasonSource(ReasonSource source) { m_reason = std::move(source); }
    // The library's settings: the payer ("sSepaDebitorName", "sSepaDebitorIBAN", "sSepaDebitorBIC")
    // and the reason template ("sTemplateBankReason") of the open library; the defaults of the pane.
    static Payer payerFromLibrary();
    static QString reasonFromLibrary(const DocumentSchema& document);

    // Programs installed here that take a transfer (their identifiers); none by default.
    void setInstalledPrograms(const QStringList& programs);

    // The document's IBAN, else its contact's; empty without either.
    QString iban() const;
    // Rebuilds the placeholder and the menu of ways (storing the first way when none is stored).
    void updateButtons();
    // Pays with the chosen way: with the pane's reason, or with the text handed over.
    void pay();
    void payWithReason(const QString& reason);

    IbanLineEdit* ibanField() const { return m_ibanField; }
    QToolButton* payButton() const { return m_payButton; }
    QComboBox* waysBox() const { return m_ways; }
    // The popup that shows the payment code, and the code itself (null while none is shown).
    QFrame* codePopup() const { return m_codePopup; }
    QImage codeImage() const { return m_codeImage; }
    // Says that a payment needs the document's contact (the recipient's name); shown without one.
    QLabel* contactHint() const { return m_contactHint; }

    static inline const QString kChosenWayKey = QStringLiteral("QYPrefPayAppID");

signals:
    // After a transfer file was written, with its path.
    void transferFileWritten(const QString& path);

private:
    void paySepaFile(const QString& reason);
    // Beside the payment button, moved so that all of it is on the button's screen.
    void placeCodePopup();
    void payQrCode(const QString& reason);
    void handOff(const QString& identifier, const QString& reason);
    void ibanEdited();
    // Follows the document's IBAN and its contact's, as the pane shows them.
    void observeIban();
    void stopObservingIban();

    QString m_scriptsFolder;
    std::shared_ptr<PaymentDialogs> m_dialogs;
    PayerSource m_payer;
    ReasonSource m_reason;
    QStringList m_installed;
    DocumentSchema* m_record = nullptr;
    int m_paymentObserver = 0;
    int m_recordObserver = 0;
    ContactSchema* m_contact = nullptr;
    int m_contactObserver = 0;
    std::shared_ptr<PaymentPane*> m_self;
    IbanLineEdit* m_ibanField = nullptr;
    QToolButton* m_payButton = nullptr;
    QComboBox* m_ways = nullptr;
    QFrame* m_codePopup = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_codeText = nullptr;
    QLabel* m_contactHint = nullptr;
    QImage m_codeImage;
};
