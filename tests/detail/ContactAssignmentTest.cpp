// A contact typed in the detail for one imported e-invoice, on a real library with the real
// e-invoice and feature scripts: it reaches the lookalikes of the same seller, never those of
// another seller rendered from the same template.
#include "../import/ImportFixture.h"

#include "detail/QYComboBox.h"
#include "detail/QYInfoContact.h"
#include "detail/QYInfoViewController.h"
#include "detail/QYViewControllersListedView.h"

#include "import/ScriptEInvoiceReader.h"
#include "import/ScriptFeatureReader.h"
#include "import/analyze/ClassifierServices.h"

#include "kit/LibraryLink.h"

#include "model/SettingsSchema.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kSamples = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/einvoice-xml/");

class ContactAssignment : public importtest::ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        const QString scripts = QStringLiteral(PAPYRANT_SCRIPTS_DIR);
        shell->steps.features = std::make_shared<ScriptFeatureReader>(scripts);
        shell->steps.einvoices = std::make_shared<ScriptEInvoiceReader>(scripts);
    }

    QUrl sample(const QString& path, const QString& name)
    {
        QFile file(kSamples + path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QUrl::fromLocalFile(writeFile(name, file.readAll()));
    }

    DocumentSchema* titled(QYTabrinoLibrary& library, const QString& title)
    {
        for (DocumentSchema* doc : documents(library))
            if (doc->stringValue(QStringLiteral("title")) == title)
                return doc;
        return nullptr;
    }

    ScopedService<LibraryLink> link{std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>()};
    // The fingerprints of the records, as the program registers them.
    ScopedService<ImportServices> classifier{std::make_shared<ClassifierServices>()};
};

TEST_F(ContactAssignment, AContactTypedForOneEInvoiceReachesOnlyTheSameSellersInvoices)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    library->settingsShare()->setValue(QStringLiteral("sShowContact"), true);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());

    // Two invoices of one seller (one states no account) and one of another seller.
    const auto session = importBatch(
        {sample(u"corpus/ZUGFeRDv2/correct/Mustangproject/testout-ZF2PushReverseCharge.xml"_qs, u"first.xml"_qs),
         sample(u"corpus/ZUGFeRDv2/correct/Mustangproject/testout-XR-Edge.xml"_qs, u"second.xml"_qs),
         sample(u"xrechnung/src/test/business-cases/extension/04.04a-INVOICE_ubl.xml"_qs, u"other.xml"_qs)});
    ASSERT_EQ(session->importCount(), 3) << session->errorMessages().join(u'\n').toStdString();
    DocumentSchema* first = titled(*library, u"first.xml"_qs);
    DocumentSchema* second = titled(*library, u"second.xml"_qs);
    DocumentSchema* other = titled(*library, u"other.xml"_qs);
    ASSERT_TRUE(first && second && other);

    // The text read of a rendered invoice begins with its seller.
    const QString fingerprint = first->stringValue(QStringLiteral("metaData"));
    EXPECT_FALSE(fingerprint.isEmpty());
    EXPECT_EQ(second->stringValue(QStringLiteral("metaData")), fingerprint);
    EXPECT_NE(other->stringValue(QStringLiteral("metaData")), fingerprint)
        << "invoices of two sellers share the fingerprint " << fingerprint.toStdString();
    EXPECT_TRUE(first->stringValue(QStringLiteral("content")).startsWith(u"Test company"_qs))
        << first->stringValue(QStringLiteral("content")).left(200).toStdString();

    QYInfoViewController info;
    info.view()->resize(360, 1200);
    info.view()->show();
    info.setDocument(first);
    auto* pane = dynamic_cast<QYInfoContact*>(info.listViewController()->viewControllerNamed(u"QYInfoContact"_qs));
    ASSERT_TRUE(pane);
    QLineEdit* field = pane->comboBox()->lineEdit();
    field->setFocus();
    field->setText(u"Test company"_qs);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);

    const QString contact = first->stringValue(QStringLiteral("contact"));
    ASSERT_FALSE(contact.isEmpty());
    EXPECT_EQ(second->stringValue(QStringLiteral("contact")), contact);
    EXPECT_TRUE(other->stringValue(QStringLiteral("contact")).isEmpty()) << "another seller's invoice was filed";
    info.setDocument(nullptr);
    library->close();
}

} // namespace
