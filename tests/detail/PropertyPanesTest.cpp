#include "PanesFixture.h"

#include "detail/DatePopover.h"
#include "detail/QYComboBox.h"
#include "detail/QYDateTextField.h"
#include "detail/QYInfoCategory.h"
#include "detail/QYInfoContact.h"
#include "detail/QYInfoDate.h"
#include "detail/QYInfoDebug.h"
#include "detail/QYInfoGross.h"
#include "detail/QYInfoInOutDoc.h"
#include "detail/QYInfoNotes.h"
#include "detail/QYInfoNotesTextView.h"
#include "detail/QYInfoPayment.h"
#include "detail/QYInfoReference.h"
#include "detail/QYInfoTags.h"
#include "detail/QYInfoTagsTokenField.h"

#include "../window/TranslationTable.h"
#include "detail/QYInfoTaxValues.h"

#include "kit/Localize.h"
#include "kit/QYButton.h"
#include "kit/QYPopUpButton.h"
#include "kit/QYTextField.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/TagSchema.h"
#include "model/TaxRate.h"

#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/ValueTransformerRegistry.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {

using namespace panestest;

class PropertyPanes : public PanesFixture
{
protected:
    void SetUp() override
    {
        PanesFixture::SetUp();
        info = std::make_unique<QYInfoViewController>();
        info->view()->resize(360, 1400);
        info->view()->show();
    }
    void TearDown() override
    {
        info.reset();
        PanesFixture::TearDown();
    }

    QList<TagSchema*> tagsTitled(const QString& title) const
    {
        QList<TagSchema*> result;
        const auto found = moc->executeFetchRequest(FetchRequest(QString::fromUtf16(TagSchema::kEntityName),
                                                                 Predicate::withFormat(u"title ==[cd] %@"_qs, title)));
        for (ManagedObject* object : found.value())
            result << dynamic_cast<TagSchema*>(object);
        return result;
    }

    std::unique_ptr<QYInfoViewController> info;
};

TEST_F(PropertyPanes, TheStackShowsThePanesTheSettingsChoose)
{
    showAllPanes(false);
    DocumentSchema* doc = receipt("Invoice", "10");
    info->setDocument(doc);
    // With every setting off a receipt shows its kind, date and amount.
    EXPECT_EQ(info->listViewController()->names(),
              (QStringList{u"QYInfoInOutDoc"_qs, u"QYInfoDate"_qs, u"QYInfoGross"_qs}));

    showAllPanes(true);
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
    // The payment pane of another folder is left out until it is registered.
    EXPECT_EQ(info->listViewController()->names(),
              (QStringList{u"QYInfoInOutDoc"_qs, u"QYInfoReference"_qs, u"QYInfoTitle"_qs, u"QYInfoDate"_qs,
                           u"QYInfoGross"_qs, u"QYInfoTaxValues"_qs, u"QYInfoContact"_qs, u"QYInfoCategory"_qs,
                           u"QYInfoTags"_qs, u"QYInfoNotes"_qs, u"QYInfoPayment"_qs}));
    for (PropertyPane* pane : info->listViewController()->viewControllers())
        EXPECT_EQ(pane->document(), doc);

    // The switch follows the kind changed elsewhere; a document type wins over the credit flag.
    QYInfoInOutDoc* kind = pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc");
    EXPECT_TRUE(kind->segment(0)->isChecked());
    doc->setZqIsCredit(true);
    EXPECT_TRUE(kind->segment(1)->isChecked());
    EXPECT_EQ(kind->segmentTitle(), zqLocalized(u"inout.credit"_qs, u"Credit"_qs));
    doc->setValue(u"doctype"_qs, u"some-type"_qs);
    EXPECT_EQ(kind->segmentValue(), 2);
    EXPECT_TRUE(kind->segment(2)->isChecked());
    kind->segment(0)->click();
    EXPECT_FALSE(doc->zqIsDocument());
    EXPECT_FALSE(doc->zqIsCredit());

    // Choosing "document" in the kind switch drops the money panes at the next rebuild.
    pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc")->segment(2)->click();
    EXPECT_TRUE(doc->zqIsDocument());
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
    const QStringList plain = info->listViewController()->names();
    for (const char* money : {"QYInfoGross", "QYInfoTaxValues", "QYInfoPayment", "QYInfoBank"})
        EXPECT_FALSE(plain.contains(QString::fromLatin1(money))) << money;

    // Debug adds the identifier right after the reference and the JSON last.
    UserDefaults::standard().setValue(u"Debug"_qs, true);
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
    const QStringList debug = info->listViewController()->names();
    EXPECT_EQ(debug.indexOf(u"QYInfoID"_qs), debug.indexOf(u"QYInfoReference"_qs) + 1);
    EXPECT_EQ(debug.last(), u"QYInfoDebug"_qs);
}

TEST_F(PropertyPanes, RebuildsOnlyForTheShownDocument)
{
    DocumentSchema* doc = receipt("Invoice", "10");
    DocumentSchema* other = receipt("Other", "20");
    info->setDocument(doc);
    PropertyPane* first = info->listViewController()->viewControllers().first();
    info->setDocument(doc); // the same document again
    EXPECT_EQ(info->listViewController()->viewControllers().first(), first);

    NotificationCenter::defaultCenter().postValue(NOTIFICATION_didImportItem,
                                                  QVariantMap{{u"docUID"_qs, other->uid()}});
    EXPECT_EQ(info->listViewController()->viewControllers().first(), first);
    NotificationCenter::defaultCenter().postValue(NOTIFICATION_didImportItem, QVariantMap{{u"docUID"_qs, doc->uid()}});
    EXPECT_NE(info->listViewController()->viewControllers().first(), first);

    // Nothing shown: the panes stay, showing nothing, and no longer follow notifications.
    info->setDocument(nullptr);
    first = info->listViewController()->viewControllers().first();
    EXPECT_EQ(first->document(), nullptr);
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
    EXPECT_EQ(info->listViewController()->viewControllers().first(), first);
}

TEST_F(PropertyPanes, ATaxLineStaysShownWhenItsRateLeavesTheLibrarysList)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Books", "192.60");
    doc->setZqTaxDetailsObject({{u"7"_qs, dec("12.60")}});
    doc->zqTaxUpdateSum();
    SettingsSchema* settings = library->settingsShare();
    QMap<QString, TaxRate> rates = settings->zqTaxRates();
    rates.remove(u"7"_qs);
    settings->setZqTaxRates(rates);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    ASSERT_FALSE(settings->zqTaxRatesList().contains(dec("7")));

    info->setDocument(doc);
    QYInfoTaxValues* tax = pane<QYInfoTaxValues>(*info, "QYInfoTaxValues");
    ASSERT_EQ(tax->rowViews().size(), settings->zqTaxRatesList().size() + 1);
    // The rows go by rate, ascending: the 7 % line comes before the library's 19 %.
    EXPECT_EQ(tax->rowField(0)->text(), u"12.60"_qs);
    EXPECT_EQ(doc->decimalValue(u"tax"_qs), dec("12.60"));
}

TEST_F(PropertyPanes, EveryEditReachesTheTransactionFiles)
{
    showAllPanes(true);
    TagSchema* travel = BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Travel"_qs);
    ContactSchema* acme = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Acme"_qs);
    DocumentSchema* doc = receipt("Invoice");
    doc->setValue(u"date"_qs, QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    info->setDocument(doc);

    pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc")->segment(1)->click();
    EXPECT_TRUE(doc->zqIsCredit());

    type(pane<QYInfoReference>(*info, "QYInfoReference")->textField(), u"R-2024-7"_qs);
    // The reference number the list, search, exports and confirming read.
    EXPECT_EQ(doc->stringValue(u"name"_qs), u"R-2024-7"_qs);

    QYDateTextField* date = pane<QYInfoDate>(*info, "QYInfoDate")->dateTextField();
    key(date, Qt::Key_Up);                      // 31 January + 1 day
    key(date, Qt::Key_Up, Qt::ControlModifier); // + 1 year
    EXPECT_EQ(doc->dateValue(u"date"_qs).toLocalTime().date(), QDate(2025, 2, 1));
    EXPECT_EQ(date->text(), ValueTransformerRegistry::transformerForName(u"QYShortDateTransformer"_qs)
                                ->transformedValue(doc->dateValue(u"date"_qs))
                                .toString());

    QYInfoGross* gross = pane<QYInfoGross>(*info, "QYInfoGross");
    type(gross->grossTextField(), u"119.00"_qs);
    EXPECT_EQ(doc->zqGross(), dec("119"));

    QYInfoTaxValues* tax = pane<QYInfoTaxValues>(*info, "QYInfoTaxValues");
    ASSERT_EQ(tax->rowViews().size(), 2); // 7 % and 19 %
    type(tax->rowField(1), u"19.00"_qs);
    EXPECT_EQ(doc->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"19"_qs, dec("19")}}));
    EXPECT_EQ(doc->decimalValue(u"tax"_qs), dec("19"));
    EXPECT_EQ(doc->net(), dec("100"));
    EXPECT_EQ(gross->netTextField()->text(), u"100.00"_qs);

    // A contact typed in another case takes the existing one.
    QYComboBox* contact = pane<QYInfoContact>(*info, "QYInfoContact")->comboBox();
    type(contact->lineEdit(), u"ACME"_qs);
    EXPECT_EQ(doc->stringValue(u"contact"_qs), acme->uid());
    EXPECT_EQ(contact->currentText(), u"Acme"_qs);

    // A new category is made and saved at once.
    type(pane<QYInfoCategory>(*info, "QYInfoCategory")->comboBox()->lineEdit(), u"Office"_qs);
    const CategorySchema* office = BaseSchema::recordWithTitle<CategorySchema>(moc, u"Office"_qs);
    ASSERT_TRUE(office);
    EXPECT_EQ(doc->stringValue(u"category"_qs), office->uid());
    EXPECT_FALSE(moc->hasChanges());

    // "travel" takes the existing tag Travel; "Food" is a new one.
    QYInfoTagsTokenField* tags = pane<QYInfoTags>(*info, "QYInfoTags")->tokenField();
    tags->setPlainText(u"travel, Food"_qs);
    key(tags, Qt::Key_Return);
    EXPECT_EQ(tagsTitled(u"travel"_qs).size(), 1);
    ASSERT_EQ(tagsTitled(u"Food"_qs).size(), 1);
    QStringList uids = doc->zqTagsUIDList();
    uids.sort();
    QStringList expected{travel->uid(), tagsTitled(u"Food"_qs).first()->uid()};
    expected.sort();
    EXPECT_EQ(uids, expected);
    // The tags as stored, and the field ready for the next one.
    EXPECT_EQ(tags->text(), u"Food, Travel, "_qs);

    QYInfoNotesTextView* notes = pane<QYInfoNotes>(*info, "QYInfoNotes")->textView();
    while (QWidget* popup = QApplication::activePopupWidget()) // the completions offered above
        popup->close();
    notes->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notes->hasFocus(); }));
    notes->setPlainText(u"paid by card"_qs);
    EXPECT_TRUE(doc->stringValue(u"notes"_qs).isEmpty()); // taken when the focus leaves
    notes->clearFocus();
    EXPECT_EQ(doc->stringValue(u"notes"_qs), u"paid by card"_qs);

    library->saveDocument();
    EXPECT_FALSE(moc->hasChanges());
    QVariantMap sent;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        sent = sentValues(doc->uid());
        return sent.value(u"notes"_qs) == u"paid by card"_qs;
    })) << "the edits were not written to the transaction files";
    EXPECT_EQ(sent.value(u"credit"_qs), true);
    EXPECT_EQ(sent.value(u"name"_qs), u"R-2024-7"_qs);
    EXPECT_EQ(sent.value(u"contact"_qs), acme->uid());
    EXPECT_EQ(sent.value(u"category"_qs), office->uid());
    EXPECT_EQ(sent.value(u"gross"_qs).toString(), u"119"_qs);
    EXPECT_EQ(sent.value(u"tax"_qs).toString(), u"19"_qs);
    EXPECT_TRUE(sent.value(u"taxDetails"_qs).toMap().contains(u"19"_qs));
    EXPECT_TRUE(sent.value(u"tags"_qs).toMap().contains(travel->uid()));
    EXPECT_TRUE(sent.contains(u"date"_qs));
}

TEST_F(PropertyPanes, ACommittedValueIsInTheTransactionFileWithoutWaitingForTheNextSave)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice");
    info->setDocument(doc);
    const QString uid = doc->uid();
    const auto sentNow = [&](const QString& key, const QVariant& value) {
        return testsupport::pumpUntil([&] { return sentValues(uid).value(key) == value; });
    };

    // Enter in a field: nothing else saves the library here.
    type(pane<QYInfoGross>(*info, "QYInfoGross")->grossTextField(), u"119.00"_qs);
    EXPECT_TRUE(sentNow(u"gross"_qs, u"119"_qs)) << "the gross waited for the next save";
    type(pane<QYInfoReference>(*info, "QYInfoReference")->textField(), u"R-7"_qs);
    EXPECT_TRUE(sentNow(u"name"_qs, u"R-7"_qs));
    type(pane<QYInfoContact>(*info, "QYInfoContact")->comboBox()->lineEdit(), u"Acme"_qs);
    const ContactSchema* acme = BaseSchema::recordWithTitle<ContactSchema>(moc, u"Acme"_qs);
    ASSERT_TRUE(acme);
    EXPECT_TRUE(sentNow(u"contact"_qs, acme->uid()));

    // Leaving the notes.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QYInfoNotesTextView* notes = pane<QYInfoNotes>(*info, "QYInfoNotes")->textView();
    notes->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notes->hasFocus(); }));
    notes->setPlainText(u"paid by card"_qs);
    notes->clearFocus();
    EXPECT_TRUE(sentNow(u"notes"_qs, u"paid by card"_qs));

    // The kind switch.
    pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc")->segment(1)->click();
    EXPECT_TRUE(sentNow(u"credit"_qs, true));
    EXPECT_FALSE(moc->hasChanges());
}

TEST_F(PropertyPanes, DateFieldsAndTheirCalendars)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    info->setDocument(doc);
    QYDateTextField* date = pane<QYInfoDate>(*info, "QYInfoDate")->dateTextField();
    const QDateTime fixedNow(QDate(2024, 6, 3), QTime(14, 25));
    date->setClock([&] { return fixedNow; });

    // Stepping an empty date fills in now; Alt steps months.
    key(date, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(doc->dateValue(u"date"_qs), fixedNow);
    key(date, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(doc->dateValue(u"date"_qs).toLocalTime().date(), QDate(2024, 5, 3));

    // The field reports its focus to the detail.
    QList<QString> reported;
    const int token = NotificationCenter::defaultCenter().addObserver({}, date, [&](const Notification& n) {
        if (n.userInfo.value(u"field"_qs).value<QObject*>() == date)
            reported << n.name;
    });
    date->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return date->hasFocus(); }));
    // A click while the field is being edited does not open the calendar.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), date->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(date, &click);
    EXPECT_FALSE(pane<QYInfoDate>(*info, "QYInfoDate")->popover()->isVisible());
    date->clearFocus();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reported, (QList<QString>{NOTIFICATION_didActivateTextField, NOTIFICATION_didDeactivateTextField}));
    EXPECT_EQ(date->property("keyPath"), u"date"_qs);

    // A click while the field is not being edited opens the calendar; a day clicked there is written.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), date->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(date, &press);
    DatePopover* popover = pane<QYInfoDate>(*info, "QYInfoDate")->popover();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->calendar()->selectedDate(), QDate(2024, 5, 3));
    emit popover->calendar()->clicked(QDate(2024, 5, 20));
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(doc->dateValue(u"date"_qs).toLocalTime().date(), QDate(2024, 5, 20));

    // The payment calendar opens on today; its document-date button needs a document date.
    QYInfoPayment* payment = pane<QYInfoPayment>(*info, "QYInfoPayment");
    doc->setValue(u"paymentDate"_qs, QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    payment->openDatePopover();
    EXPECT_EQ(payment->tempDateValue(), QDate::currentDate().startOfDay());
    EXPECT_TRUE(payment->popover()->documentDateButton()->isEnabled());
    payment->doSetDate();
    EXPECT_EQ(doc->dateValue(u"paymentDate"_qs).toLocalTime().date(), QDate(2024, 5, 20));
    payment->doSetToday();
    EXPECT_EQ(doc->dateValue(u"paymentDate"_qs), QDate::currentDate().startOfDay());

    doc->setValue(u"date"_qs, QVariant());
    payment->openDatePopover();
    EXPECT_FALSE(payment->popover()->documentDateButton()->isEnabled());
    payment->doSetDate(); // without a document date nothing happens and the calendar stays
    EXPECT_TRUE(payment->popover()->isVisible());
    payment->closeDatePopover();
}

TEST_F(PropertyPanes, AmountPaneFollowsTheCurrency)
{
    DocumentSchema* doc = receipt("Invoice", "100.00");
    info->setDocument(doc);
    QYInfoGross* gross = pane<QYInfoGross>(*info, "QYInfoGross");
    EXPECT_EQ(gross->view()->maximumHeight(), 57);
    EXPECT_FALSE(gross->amountTextField()->isVisibleTo(gross->view()));

    // Set as stored (the currency setter would also ask the exchange-rate service for a rate).
    doc->setValue(u"currencyCode"_qs, u"USD"_qs);
    EXPECT_EQ(gross->view()->maximumHeight(), 83);
    EXPECT_TRUE(gross->amountTextField()->isVisibleTo(gross->view()));
    EXPECT_EQ(gross->currencyButton()->currentText(), u"USD"_qs);

    type(gross->amountTextField(), u"92.50"_qs);
    EXPECT_EQ(doc->decimalValue(u"exchangeRate"_qs), dec("0.925"));
    EXPECT_FALSE(doc->dateValue(u"exchangeRateDate"_qs).isValid());

    // The currency chosen in the field's pop-up.
    const int eur = gross->currencyButton()->findData(u"EUR"_qs);
    ASSERT_GE(eur, 0);
    gross->currencyButton()->setCurrentIndex(eur);
    emit gross->currencyButton()->activated(eur);
    EXPECT_EQ(doc->stringValue(u"currencyCode"_qs), u"EUR"_qs);
    EXPECT_EQ(gross->view()->maximumHeight(), 57);

    // A found gross hovered in the PDF tints the gross field; another kind restores it.
    const QColor base = gross->grossTextField()->palette().color(QPalette::Base);
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateValueHighlights, nullptr,
                                             {{u"name"_qs, u"gross"_qs}, {u"color"_qs, QColor(Qt::yellow)}});
    EXPECT_EQ(gross->grossTextField()->palette().color(QPalette::Base), QColor(Qt::yellow));
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateValueHighlights, nullptr,
                                             {{u"name"_qs, u"date"_qs}, {u"color"_qs, QColor(Qt::yellow)}});
    EXPECT_EQ(gross->grossTextField()->palette().color(QPalette::Base), base);
}

TEST_F(PropertyPanes, TaxRowsQuickSetAndShowEveryRateTheDocumentCarries)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "119.00");
    doc->zqSetTaxDetailWithPercent(7, dec("3"));
    doc->zqSetTaxDetailWithPercent(5.5, dec("1.50")); // a rate the library does not have
    doc->zqTaxUpdateSum();
    info->setDocument(doc);
    QYInfoTaxValues* tax = pane<QYInfoTaxValues>(*info, "QYInfoTaxValues");
    // 5.5 % beside the library's 7 % and 19 %, in rate order.
    EXPECT_EQ(tax->view()->maximumHeight(), 3 * QYInfoTaxValues::kRowHeight + 63);
    EXPECT_EQ(tax->rowField(0)->text(), u"1.50"_qs);
    EXPECT_EQ(tax->rowField(1)->text(), u"3.00"_qs);

    // Clearing the 7 % field removes that entry; the other one stays and counts.
    type(tax->rowField(1), QString());
    EXPECT_EQ(doc->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"5.5"_qs, dec("1.50")}}));
    EXPECT_EQ(doc->decimalValue(u"tax"_qs), dec("1.50"));

    // The 19 % button takes the tax in the gross as the only entry.
    tax->rowViews().at(2)->findChild<QPushButton*>()->click();
    EXPECT_EQ(doc->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"19"_qs, dec("19")}}));
    EXPECT_EQ(tax->rowField(2)->text(), u"19.00"_qs);
    EXPECT_TRUE(tax->rowField(0)->text().isEmpty());
    EXPECT_TRUE(tax->rowField(1)->text().isEmpty());
}

TEST_F(PropertyPanes, ContactAndCategoryPickers)
{
    showAllPanes(true);
    ContactSchema* acme = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Acme"_qs);
    BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Bolt Energy"_qs)->setZqIsArchived(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    doc->setValue(u"contact"_qs, acme->uid());
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    info->setDocument(doc);
    QYComboBox* contact = pane<QYInfoContact>(*info, "QYInfoContact")->comboBox();
    EXPECT_EQ(contact->currentText(), u"Acme"_qs);
    EXPECT_EQ(contact->comboBoxContents(), QStringList{u"Acme"_qs}); // archived ones are not offered

    // Typing filters the list by what the titles contain, ignoring case and accents, and completes
    // the first title that begins with it; the user's letters keep their case.
    BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Émeraude"_qs);
    BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, u"Lime"_qs);
    contact->lineEdit()->setFocus();
    contact->lineEdit()->clear();
    typeKeys(contact->lineEdit(), u"me"_qs);
    QStringList listed = contact->comboBoxContents();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"Acme"_qs, u"Lime"_qs, u"Émeraude"_qs}));
    EXPECT_EQ(contact->currentText(), u"me"_qs); // no title begins with it
    contact->lineEdit()->clear();
    typeKeys(contact->lineEdit(), u"em"_qs);
    EXPECT_EQ(contact->currentText(), u"emeraude"_qs);
    contact->lineEdit()->clear();
    typeKeys(contact->lineEdit(), u"ac"_qs);
    EXPECT_EQ(contact->currentText(), u"acme"_qs);
    EXPECT_EQ(contact->lineEdit()->selectedText(), u"me"_qs);
    EXPECT_EQ(QYComboBox::completedString(u"ac"_qs, {u"Acme"_qs}), u"acme"_qs);
    EXPECT_EQ(QYComboBox::completedString(u"x"_qs, {}), QString());
    key(contact->lineEdit(), Qt::Key_Backspace); // takes the completed part
    key(contact->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(contact->partialString(), u"a"_qs);
    listed = contact->comboBoxContents();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"Acme"_qs, u"Émeraude"_qs}));
    contact->updateValue();

    // Renaming the contact elsewhere shows at once.
    acme->setValue(u"title"_qs, u"Acme Ltd"_qs);
    EXPECT_EQ(contact->currentText(), u"Acme Ltd"_qs);

    // An empty contact field removes the contact; an empty category field keeps the category.
    type(contact->lineEdit(), QString());
    EXPECT_TRUE(doc->stringValue(u"contact"_qs).isEmpty());
    QYComboBox* category = pane<QYInfoCategory>(*info, "QYInfoCategory")->comboBox();
    type(category->lineEdit(), u"Travel"_qs);
    const QString travel = doc->stringValue(u"category"_qs);
    ASSERT_FALSE(travel.isEmpty());
    type(category->lineEdit(), u"  "_qs);
    EXPECT_EQ(doc->stringValue(u"category"_qs), travel);
}

TEST_F(PropertyPanes, NotesGrowAndKeepTheirFocusTag)
{
    showAllPanes(true);
    info->setDocument(receipt("Invoice", "10"));
    QYInfoNotes* notes = pane<QYInfoNotes>(*info, "QYInfoNotes");
    EXPECT_EQ(notes->view()->maximumHeight(), 85);
    notes->textView()->setPlainText(u"one\ntwo\nthree\nfour"_qs);
    EXPECT_GT(notes->view()->maximumHeight(), 85);

    // Moving to the next document while the notes are edited focuses the new notes.
    notes->textView()->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notes->textView()->hasFocus(); }));
    info->setDocument(receipt("Next", "20"));
    QYInfoNotes* next = pane<QYInfoNotes>(*info, "QYInfoNotes");
    ASSERT_NE(next, notes);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return next->textView()->hasFocus(); }));
}

// Notes of a megabyte without a blank are shown cut and read-only; the stored text stays whole,
// also when the focus passes through the notes.
TEST_F(PropertyPanes, LongNotesAreShownCutAndStayWhole)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    const QString whole = QString(1024 * 1024, u'x');
    doc->setValue(u"notes"_qs, whole);
    info->setDocument(doc);
    QYInfoNotesTextView* notes = pane<QYInfoNotes>(*info, "QYInfoNotes")->textView();
    EXPECT_LE(notes->toPlainText().size(), QYInfoNotes::kMaxShownLength);
    EXPECT_TRUE(notes->isReadOnly());
    notes->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notes->hasFocus(); }));
    notes->clearFocus();
    EXPECT_EQ(doc->stringValue(u"notes"_qs), whole);

    // Short notes again are whole and editable.
    doc->setValue(u"notes"_qs, u"short"_qs);
    EXPECT_EQ(notes->toPlainText(), u"short"_qs);
    EXPECT_FALSE(notes->isReadOnly());
}

TEST_F(PropertyPanes, TagsCompleteAndGrowWithTheirTokens)
{
    showAllPanes(true);
    BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Travel"_qs);
    BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Trésor"_qs);
    TagSchema* archived = BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Trains 2019"_qs);
    archived->setZqIsArchived(true);
    BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Office"_qs);
    DocumentSchema* doc = receipt("Invoice", "10");
    info->setDocument(doc);
    QYInfoTags* tags = pane<QYInfoTags>(*info, "QYInfoTags");
    EXPECT_EQ(tags->tokenField()->text(), QString()); // no tags: an empty field
    EXPECT_EQ(tags->view()->maximumHeight(), 77);

    // Live tags beginning with what is typed, in any case or accent; archived ones are not offered.
    EXPECT_EQ(tags->completions(u"TRE"_qs), QStringList{u"Trésor"_qs});
    EXPECT_EQ(tags->completions(u"tr"_qs), (QStringList{u"Travel"_qs, u"Trésor"_qs}));
    // A token naming the archived tag still takes it.
    tags->tokenField()->setPlainText(u"trains 2019"_qs);
    key(tags->tokenField(), Qt::Key_Return);
    EXPECT_EQ(doc->zqTagsUIDList(), QStringList{archived->uid()});

    // Tokens that wrap onto more lines grow the pane.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("Project %1").arg(i);
    tags->tokenField()->setPlainText(many.join(u", "_qs));
    EXPECT_GT(tags->view()->maximumHeight(), 77);
}

// Typing into the tags adds a token after the document's tags instead of running into the last
// one; a comma ends a token, and Backspace behind a token takes the whole token away.
TEST_F(PropertyPanes, TypingAddsATokenAndBackspaceRemovesOne)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    doc->setZqTags({BaseSchema::zqCreateRecord<TagSchema>(moc, {}, u"Travel"_qs)});
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    info->setDocument(doc);
    QYInfoTagsTokenField* field = pane<QYInfoTags>(*info, "QYInfoTags")->tokenField();
    ASSERT_EQ(field->text(), u"Travel"_qs);

    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &in);
    typeKeys(field, u"Food,Rent"_qs);
    EXPECT_EQ(field->tokens(), (QStringList{u"Travel"_qs, u"Food"_qs, u"Rent"_qs}));
    key(field, Qt::Key_Return);
    QStringList titles;
    for (const TagSchema* tag : doc->zqTags())
        titles << tag->title();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"Food"_qs, u"Rent"_qs, u"Travel"_qs}));

    // Behind the separator the last token goes as a whole.
    QCoreApplication::sendEvent(field, &in);
    ASSERT_TRUE(field->text().endsWith(u", "_qs));
    key(field, Qt::Key_Backspace);
    EXPECT_EQ(field->tokens(), (QStringList{u"Food"_qs, u"Rent"_qs}));
    key(field, Qt::Key_Return);
    EXPECT_EQ(doc->zqTags().size(), 2);
}

// Enter ends a tag as a comma does: what is typed after it is the next tag, not more of the last.
TEST_F(PropertyPanes, EnterEndsATag)
{
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    info->setDocument(doc);
    QYInfoTagsTokenField* field = pane<QYInfoTags>(*info, "QYInfoTags")->tokenField();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(field, &in);
    typeKeys(field, u"Buero"_qs);
    key(field, Qt::Key_Return);
    typeKeys(field, u"Q2"_qs);
    key(field, Qt::Key_Return);
    QStringList titles;
    for (const TagSchema* tag : doc->zqTags())
        titles << tag->title();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"Buero"_qs, u"Q2"_qs}));
    EXPECT_EQ(field->tokens(), (QStringList{u"Buero"_qs, u"Q2"_qs}));
}

// The modifiers of the event being handled, as a test holds them.
struct HeldKeys : ModifierKeyProvider
{
    Qt::KeyboardModifiers held = Qt::NoModifier;
    std::optional<Qt::KeyboardModifiers> currentEventModifiers() const override { return held; }
};

// A style that keeps push buttons out of the focus a click gives (as some desktops do).
class ButtonsTakeTabFocusOnly : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        return hint == SH_Button_FocusPolicy ? int(Qt::TabFocus) : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

TEST_F(PropertyPanes, TheFootersButtonsTakeTheFocusWhateverTheStyleSays)
{
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new ButtonsTakeTabFocusOnly(QStyleFactory::create(styleName)));
    QPushButton plain;
    EXPECT_EQ(plain.focusPolicy(), Qt::TabFocus);
    QYInfoViewController footer;
    auto* reject = qobject_cast<QYButton*>(footer.rejectButton());
    ASSERT_TRUE(reject);
    EXPECT_EQ(reject->focusPolicy(), Qt::StrongFocus);
    QApplication::setStyle(QStyleFactory::create(styleName));
}

TEST_F(PropertyPanes, ConfirmButtonAndReferencePlaceholder)
{
    auto keys = std::make_shared<HeldKeys>();
    ScopedService<ModifierKeyProvider> provider(keys);
    showAllPanes(false);
    info->setDocument(receipt("Invoice", "10"));
    const QString next = info->confirmButton()->text();

    // Without the payment pane, Option changes nothing.
    keys->held = Qt::AltModifier;
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateConfirmButton);
    EXPECT_EQ(info->confirmButton()->text(), next);

    showAllPanes(true);
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateConfirmButton);
    EXPECT_EQ(info->confirmButton()->text(), zqLocalized(u"Confirm and Paid"_qs));
    keys->held = Qt::NoModifier;
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateConfirmButton);
    EXPECT_EQ(info->confirmButton()->text(), zqLocalized(u"Confirm and Next"_qs));

    // An unreferenced document shows the number confirming would give; it follows the counter.
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldUpdateView);
    const QString first = library->nextReferenceNumber();
    EXPECT_TRUE(pane<QYInfoReference>(*info, "QYInfoReference")->textField()->placeholderText().startsWith(first));
    library->updateNextReferenceNumber();
    ASSERT_NE(library->nextReferenceNumber(), first);
    DocumentSchema* unreferenced = receipt("Next", "5");
    info->setDocument(unreferenced);
    QYTextField* reference = pane<QYInfoReference>(*info, "QYInfoReference")->textField();
    EXPECT_TRUE(reference->placeholderText().startsWith(library->nextReferenceNumber()));

    // The number confirming gives the document is shown in the field.
    EXPECT_TRUE(reference->text().isEmpty());
    const QString given = library->nextReferenceNumber();
    unreferenced->setValue(u"name"_qs, given);
    EXPECT_EQ(reference->text(), given);
}

} // namespace

namespace {

QHash<QString, QString> germanTable()
{
    return translationTable("de");
}

} // namespace

TEST_F(PropertyPanes, TheKindSwitchFollowsThePaneWidthWithoutHoldingItWide)
{
    // The segments are sized from the pane's width; they must not become the pane's minimum, or a
    // pane that was once wide (or measured before it was shown) could never be narrowed again.
    showAllPanes(true);
    info->setDocument(receipt("Invoice", "10"));
    info->view()->show();
    info->view()->resize(1200, 800);
    QCoreApplication::processEvents();
    QYInfoInOutDoc* kind = pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc");
    EXPECT_GT(kind->segment(0)->width(), 300);

    info->view()->resize(380, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(info->view()->width(), 380);
    EXPECT_LE(info->view()->minimumSizeHint().width(), 380);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(kind->segment(i)->width(), 380 / 3) << i;
}

TEST_F(PropertyPanes, AGermanSessionShowsTheDetailInGerman)
{
    const QHash<QString, QString> german = germanTable();
    Localization::installTable(german);
    info = std::make_unique<QYInfoViewController>();
    info->view()->show();
    showAllPanes(true);
    DocumentSchema* doc = receipt("Invoice", "10");
    info->setDocument(doc);

    QStringList shown;
    for (const QLabel* label : info->view()->findChildren<QLabel*>())
        shown << label->text();
    for (const char* title : {"Reference", "Title", "Date", "Gross", "Net", "Tax", "Contact", "Category", "Tags",
                              "Notes", "Payment Date"}) {
        ASSERT_TRUE(german.contains(QString::fromLatin1(title))) << title;
        EXPECT_TRUE(shown.contains(german.value(QString::fromLatin1(title)))) << title;
    }
    EXPECT_EQ(info->rejectButton()->text(), german.value(u"Reject"_qs));
    EXPECT_EQ(info->confirmButton()->text(), german.value(u"Confirm and Next"_qs));
    QYInfoInOutDoc* kind = pane<QYInfoInOutDoc>(*info, "QYInfoInOutDoc");
    EXPECT_EQ(kind->segment(0)->text(), german.value(u"inout.debit"_qs));
    EXPECT_EQ(kind->segmentTitle(), german.value(u"inout.debit"_qs));
    info->setDocument(nullptr);
    Localization::installTable({});
}
