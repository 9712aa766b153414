// The library settings page in the library window: shown in place of the list and left again,
// every section edited once, the edits kept by the library, and pictures of every section.

#include "../window/TranslationTable.h"
#include "SettingsFixture.h"

#include "settings/CurrencySettingsView.h"
#include "settings/FeaturesSettingsView.h"
#include "settings/FieldValidity.h"
#include "settings/GeneralSettingsView.h"
#include "settings/LibrarySettingsViewController.h"
#include "settings/ObservedFoldersSettingsView.h"
#include "settings/PropertiesSettingsView.h"
#include "settings/QYSettingsReference.h"
#include "settings/QYSettingsTrackedFolders.h"
#include "settings/QYTokenSettingsField.h"
#include "settings/ReferenceFoldersSettingsView.h"
#include "settings/SepaSettingsView.h"
#include "settings/TaxRatesSettingsView.h"
#include "settings/TemplateFieldEditor.h"
#include "settings/TemplateSettings.h"
#include "settings/TemplatesSettingsView.h"
#include "settings/TokenOptions.h"

#include "export/token/DefaultTemplates.h"
#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include "kit/QYView.h"

#include "model/AttributeKeys.h"

#include "sync/SyncDeviceId.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace settingstest;

// Drives the settings page inside a real library window and checks what reaches the library's
// settings record. A test makes a window with windowFor, shows the page with
// doShowLibrarySettings, takes it with pageOf and asks it for a section by name; edits go through
// that section's widgets and are read back with settings(). The library opened in SetUp is shared
// with the window, so a test that reopens it lets its window go first and then assigns the member
// again. Installed translation tables are process-wide and are emptied at the end of the tests
// that set them.
class LibrarySettingsPage : public SettingsFixture
{
protected:
    // The base comes first: it registers the export services, and a library created before that
    // would lack the default templates that the first test expects.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
    }
    void TearDown() override
    {
        // The test framework runs TearDown even when the assertion in SetUp has failed, and a
        // failed reopening also leaves the pointer empty, so null is a normal case here.
        if (library)
            library->close();
        // The fixture's own reference is dropped before the base class takes down its surroundings
        // and unregisters the export services.
        library.reset();
        SettingsFixture::TearDown();
    }
    // Follows the member at each call, so after a reopening it gives the new library's record. A
    // reference taken before the close belongs to the old library and must not be used afterwards.
    SettingsSchema& settings() { return *library->settingsShare(); }

    QYTabrinoLibraryPtr library;
};

TEST_F(LibrarySettingsPage, ANewLibraryStartsWithTheDefaultTemplates)
{
    QList<TemplateSettings::Template> all = TemplateSettings::exportTemplates();
    // The reference template is not among the export templates, so it is added by hand: six and
    // one give the seven asserted below. The default is made afresh for each and compared with the
    // text in the record.
    all.prepend(TemplateSettings::referenceTemplate());
    ASSERT_EQ(all.size(), 7);
    for (const TemplateSettings::Template& which : all)
        EXPECT_EQ(settings().stringValue(which.attribute), which.makeDefault()) << which.attribute.toStdString();
    // The corner at the bottom left and the transfer reason start equal.
    EXPECT_EQ(DefaultTemplates::defaultTemplatePDFBottomLeft(), DefaultTemplates::defaultTemplateBankReason());
}

TEST_F(LibrarySettingsPage, TheToggleShowsThePageAndGivesTheListBack)
{
    auto window = windowFor(library);
    // The first selection arrives through the event loop after loading, not during windowFor.
    // Without the wait the remembered node could be empty, and the comparison after leaving the
    // page would prove nothing.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !window->selectedNodeUid().isEmpty(); }));
    const QString node = window->selectedNodeUid();
    window->doShowLibrarySettings();
    ASSERT_TRUE(window->isLibrarySettingsActive());
    // A QPointer turns null when its object is destroyed. That is how the end of this test
    // observes the deletion; a plain pointer would just dangle.
    QPointer<LibrarySettingsView> page = pageOf(*window);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->shownSections(), LibrarySettingsView::sectionNames());
    // The names are spelled out because they are the keys that section() and showSection() take,
    // and their order is that of the page.
    EXPECT_EQ(LibrarySettingsView::sectionNames(),
              (QStringList{u"general"_qs, u"features"_qs, u"reference"_qs, u"properties"_qs, u"observedFolders"_qs,
                           u"banking"_qs, u"templates"_qs}));

    // The same call leaves the page again. It has to restore the selection remembered above, and
    // with it the list or, for a library without documents, the view for an empty one.
    window->doShowLibrarySettings();
    EXPECT_FALSE(window->isLibrarySettingsActive());
    EXPECT_EQ(window->selectedNodeUid(), node);
    EXPECT_TRUE(window->documentList()->isVisible() || window->showsEmptyLibrary());
    // Objects given to deleteLater are destroyed when an event loop gets to them, and the test
    // runs none at this point. Delivering these events by hand makes the deletion happen before
    // the next line looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()); // nothing of it survives

    // Another node of the source list shows its list in place of the page.
    window->doShowLibrarySettings();
    ASSERT_TRUE(window->isLibrarySettingsActive());
    // Picks a node that differs from the current one, so that selecting it is a real change: from
    // "all" it goes to "filter/recent", from anything else to "all".
    const QString other = node == u"all" ? u"filter/recent"_qs : u"all"_qs;
    ASSERT_TRUE(window->selectNode(other));
    EXPECT_FALSE(window->isLibrarySettingsActive());
}

// The window's destination view hosts the settings' controller, which builds the page for the
// open library; the reference section hosts the template's own controller.
TEST_F(LibrarySettingsPage, TheControllersOfThePageAndOfTheReferenceTemplate)
{
    auto window = windowFor(library);
    window->doShowLibrarySettings();
    ASSERT_TRUE(window->isLibrarySettingsActive());
    // The cast gives null when another kind of controller sits in the destination view, so the
    // assertion below checks the type as well as the presence.
    auto* controller = qobject_cast<LibrarySettingsViewController*>(window->destinationViewController());
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->library(), library); // the open one
    EXPECT_EQ(controller->shownLibrary(), library);
    EXPECT_EQ(window->destinationView()->viewController(), controller);
    ASSERT_TRUE(pageOf(*window));
    EXPECT_TRUE(window->destinationView()->isAncestorOf(pageOf(*window)));

    auto* reference = pageOf(*window)->section<ReferenceFoldersSettingsView>(u"reference"_qs);
    ASSERT_TRUE(reference);
    QYSettingsReference* template_ = reference->referenceController();
    EXPECT_LE(template_->view()->height(), QYSettingsReference::kHeight);
    EXPECT_EQ(template_->referenceSamples()->toolTip(), QYSettingsReference::tooltip());
    const TokenTemplate palette = template_->referenceSamples()->elements();
    ASSERT_EQ(palette.size(), 2); // the counter and today, nothing between them
    QStringList keys;
    // std::get throws when an element is text instead of a token, so a blank between the two
    // tokens would also fail here, not just in the count above.
    for (const auto& element : palette)
        keys << std::get<std::shared_ptr<QYToken>>(element)->key();
    EXPECT_EQ(keys, (QStringList{u"counter"_qs, u"today"_qs}));

    // A foreign template is stored first, so that the reset has something to undo. Afterwards the
    // record and the editor's field are checked separately, since updating one of them does not
    // prove the other.
    settings().setValue(attr::sTemplateReference, TemplateSettings::exportTemplates().first().makeDefault());
    template_->doReset();
    EXPECT_EQ(settings().stringValue(attr::sTemplateReference), TemplateSettings::referenceTemplate().makeDefault());
    EXPECT_EQ(template_->templateEditor()->field()->storedText(), TemplateSettings::referenceTemplate().makeDefault());
}

TEST_F(LibrarySettingsPage, EverySectionEditedOnceKeepsItsValueAfterReopening)
{
    // Has to exist until the last check of this test: canonicalPath gives an empty string for a
    // folder that is gone.
    QTemporaryDir observed;
    ASSERT_TRUE(observed.isValid());
    // windowFor passes the page a weak pointer to the sources, so this local variable is what
    // keeps them alive while the folders section is in use.
    auto sources = QYSources::create();
    sources->setLibrary(library);
    auto window = windowFor(library, sources);
    window->doShowLibrarySettings();
    LibrarySettingsView* page = pageOf(*window);
    ASSERT_TRUE(page);

    auto* general = page->section<GeneralSettingsView>(u"general"_qs);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->currency()->shownCode(), u"EUR");
    EXPECT_EQ(general->taxRates()->chipTexts().size(), 2);
    // The text is set in one go and addTaxRate is called directly in place of the Return key. The
    // list starts with 19 and 7; adding 7,5 and removing 7 leaves 19 and 7.5, the two keys
    // expected after reopening.
    general->taxRates()->entryField()->setText(u"7,5"_qs);
    EXPECT_TRUE(general->taxRates()->addTaxRate());
    EXPECT_TRUE(general->taxRates()->newTaxRate().isEmpty());
    general->taxRates()->removeTaxRate(u"7"_qs);
    general->paymentDateSignificant()->click();
    // A combo box emits activated for a user's choice and not for setCurrentIndex, so the test
    // emits it itself. The index is looked up by the item's data, which keeps the test independent
    // of the order and wording of the entries.
    emit general->journal()->activated(general->journal()->findData(3));
    emit general->financialYearDay()->activated(general->financialYearDay()->findData(31));
    emit general->financialYearMonth()->activated(general->financialYearMonth()->findData(2));

    auto* features = page->section<FeaturesSettingsView>(u"features"_qs);
    ASSERT_TRUE(features);
    emit features->pages()->activated(features->pages()->findData(5));
    // The items of this box carry a bool as data; choosing the one with true is what sets the MDY
    // flag read back after reopening.
    emit features->dateOrder()->activated(features->dateOrder()->findData(true));

    auto* reference = page->section<ReferenceFoldersSettingsView>(u"reference"_qs);
    ASSERT_TRUE(reference);
    // Selecting all first makes the typing replace the old counter. Each key press is an edit of
    // its own: "4" is stored, "4a" is marked and leaves 4 in place, Backspace and "1" then give
    // 41.
    QTest::keyClick(reference->counterField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(reference->counterField(), u"4a"_qs);
    EXPECT_TRUE(FieldValidity::isShownInvalid(reference->counterField()));
    EXPECT_EQ(settings().integerValue(attr::sReferenceCounter), 4); // "4" was stored, "4a" is not
    QTest::keyClick(reference->counterField(), Qt::Key_Backspace);
    QTest::keyClicks(reference->counterField(), u"1"_qs);
    EXPECT_FALSE(FieldValidity::isShownInvalid(reference->counterField()));
    EXPECT_EQ(settings().integerValue(attr::sReferenceCounter), 41);
    // The counter token padded to four digits, through its menu.
    QYTokenSettingsField* referenceField = reference->templateEditor()->field();
    // The first argument is the token's position in the field, the second the option's value. With
    // four digits a counter of 7 reads "0007", which is checked on the reopened library.
    referenceField->chooseOption(0, u"4"_qs);

    auto* properties = page->section<PropertiesSettingsView>(u"properties"_qs);
    ASSERT_TRUE(properties);
    QMap<QString, bool> flags;
    // The toggle at an index belongs to the attribute at the same index. Each one is flipped from
    // whatever its default is and the resulting state is noted, so the test needs no knowledge of
    // the defaults.
    for (int i = 0; i < 9; ++i) {
        properties->toggle(i)->click();
        flags.insert(PropertiesSettingsView::attributes().at(i), properties->toggle(i)->isChecked());
    }

    auto* folders = page->section<ObservedFoldersSettingsView>(u"observedFolders"_qs);
    ASSERT_TRUE(folders);
    // Replaces the question to the user by a fixed answer. The lambda holds the temporary folder
    // by reference and so relies on it outliving the section.
    folders->folders()->setFolderChooser([&](QWidget*) { return observed.path(); });
    folders->folders()->doAddSource();
    ASSERT_EQ(folders->folders()->list()->count(), 1);
    // The row shows the record's image, title and folder.
    const QListWidgetItem* row = folders->folders()->list()->item(0);
    // The temporary folder may be reached through a symbolic link. The row and the record hold the
    // resolved path, so the expected name is taken from the resolved path too.
    const QString name = QFileInfo(QDir(observed.path()).canonicalPath()).fileName();
    EXPECT_TRUE(row->text().startsWith(name + u'\n')) << row->text().toStdString();
    EXPECT_TRUE(row->text().endsWith(u'/' + name)) << row->text().toStdString();
    EXPECT_FALSE(row->icon().isNull());

    auto* sepa = page->section<SepaSettingsView>(u"banking"_qs);
    ASSERT_TRUE(sepa);
    QTest::keyClicks(sepa->nameField(), u"Kim Meyer"_qs);
    QTest::keyClicks(sepa->ibanField(), u"de12 3456"_qs);
    // One letter typed and erased leaves the field empty but edited, which has to be stored
    // differently from a field that was never touched.
    QTest::keyClicks(sepa->bicField(), u"x"_qs);
    QTest::keyClick(sepa->bicField(), Qt::Key_Backspace);

    auto* templates = page->section<TemplatesSettingsView>(u"templates"_qs);
    ASSERT_TRUE(templates);
    // The editors are reached by position: the first belongs to the export template, the last to
    // the bank reason, as the attributes compared below show.
    TemplateFieldEditor* exportName = templates->editors().first();
    exportName->field()->setFocus();
    // The default template is selected so that the typed text replaces it instead of being added
    // to it.
    exportName->field()->selectAll();
    QTest::keyClicks(exportName->field(), u"Beleg "_qs);
    // The token travels through mime data, as in a drag from the palette. mimeData hands over an
    // object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<QMimeData> title(TokenOptions::mimeData({QYToken::make(u"QYToken"_qs, u"Title"_qs, u"title"_qs)}));
    exportName->field()->insertElements(*TokenOptions::elements(*title));
    const QString typedTemplate = exportName->field()->storedText();
    TemplateFieldEditor* reason = templates->editors().last();
    // Changes the template first, so that the reset is seen to restore the default and not merely
    // to leave it alone.
    reason->field()->insertElements({u"x"_qs});
    EXPECT_NE(settings().stringValue(attr::sTemplateBankReason), DefaultTemplates::defaultTemplateBankReason());
    reason->reset();
    EXPECT_EQ(reason->field()->storedText(), DefaultTemplates::defaultTemplateBankReason());

    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    // The window and the sources both work on the library, so they are released after the save and
    // before the close. What is compared below then comes from the stored library and not from a
    // live page.
    window.reset();
    sources.reset();
    library->close();
    library = open(computerA);
    ASSERT_TRUE(library);
    SettingsSchema& kept = settings();
    // The map sorts its keys as text, so "19" stands before "7.5" although the rate is larger.
    EXPECT_EQ(kept.zqTaxRates().keys(), (QStringList{u"19"_qs, u"7.5"_qs}));
    EXPECT_TRUE(kept.flagValue(attr::sPaymentDateSignificant).value_or(false));
    EXPECT_EQ(kept.zqJournal(), 3);
    EXPECT_EQ(kept.zqFinancialYearDay(), 31); // 31 February is stored as chosen
    EXPECT_EQ(kept.zqFinancialYearMonth(), 2);
    EXPECT_EQ(kept.zqFeaturePages(), 5);
    EXPECT_TRUE(kept.flagValue(attr::sFeatureDateFormatMDY).value_or(false));
    EXPECT_EQ(kept.integerValue(attr::sReferenceCounter), 41);
    const auto referenceTemplate = zqTemplateUnserialize(kept.stringValue(attr::sTemplateReference));
    ASSERT_TRUE(referenceTemplate && referenceTemplate->size() == 1);
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(referenceTemplate->first())->option(), u"4"_qs);
    EXPECT_EQ(QYToken::stringForObject(MapTokenObject({{u"counter"_qs, 7}}), *referenceTemplate), u"0007"_qs);
    // A missing flag is read as the opposite of the expected value, so it fails for an expected
    // true as well as for an expected false.
    for (auto it = flags.cbegin(); it != flags.cend(); ++it)
        EXPECT_EQ(kept.flagValue(it.key()).value_or(!it.value()), it.value()) << it.key().toStdString();
    EXPECT_EQ(kept.stringValue(attr::sSepaDebitorName), u"Kim Meyer");
    EXPECT_EQ(kept.stringValue(attr::sSepaDebitorIBAN), u"de12 3456"); // as typed
    EXPECT_TRUE(kept.value(attr::sSepaDebitorBIC).isValid());          // emptied: the empty text, not unset
    // A null and an empty QString compare equal, so this line alone could not tell an emptied
    // field from an unset one; the validity check before it does that.
    EXPECT_EQ(kept.stringValue(attr::sSepaDebitorBIC), QString());
    EXPECT_EQ(kept.stringValue(attr::sTemplateExport), typedTemplate);
    const auto exportTemplate = zqTemplateUnserialize(typedTemplate);
    // Two elements: the typed text with its closing blank kept, then the title token.
    ASSERT_TRUE(exportTemplate && exportTemplate->size() == 2);
    EXPECT_EQ(std::get<QString>(exportTemplate->first()), u"Beleg ");
    EXPECT_EQ(kept.stringValue(attr::sTemplateBankReason), DefaultTemplates::defaultTemplateBankReason());
    // The folder is this computer's: a record with its device id.
    const auto folderRecords =
        library->moc()->zqFetch(u"SourceSchema"_qs, Predicate::withFormat(u"did == %@"_qs, syncDeviceId()));
    ASSERT_EQ(folderRecords.size(), 1);
    EXPECT_EQ(folderRecords.first()->value(attr::folderPath).toString(), QDir(observed.path()).canonicalPath());
}

TEST_F(LibrarySettingsPage, TheTokenFieldKeepsTypedTextLiteralAndTakesTokensFromItsPalette)
{
    auto window = windowFor(library);
    window->doShowLibrarySettings();
    auto* templates = pageOf(*window)->section<TemplatesSettingsView>(u"templates"_qs);
    ASSERT_TRUE(templates);
    QYTokenSettingsField* field = templates->editors().at(1)->field();
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, u"a, b; c"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    TokenTemplate typed = field->elements();
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(std::get<QString>(typed.first()), u"a, b; c"); // no token, no line break
    // The record already holds the text although nothing was saved or confirmed apart from the
    // Return key.
    EXPECT_EQ(settings().stringValue(attr::sTemplatePDFTopLeft), field->storedText());

    // Every token of the palette, dragged out, arrives with its kind, title and key and no option.
    QYTokenSettingsReadOnlyField* palette = templates->tokenTemplateField();
    const TokenTemplate offered = TemplateSettings::templateTokenPalette();
    std::unique_ptr<QMimeData> dragged(palette->dragDataForToken(4)); // the third token, after two blanks
    const auto arrived = TokenOptions::elements(*dragged);
    ASSERT_TRUE(arrived && arrived->size() == 1);
    // A reference into "arrived", which therefore has to stay alive to the end of the test, where
    // this token is inserted once more and its options are counted.
    const auto& date = std::get<std::shared_ptr<QYToken>>(arrived->first());
    EXPECT_EQ(date->className(), u"QYTokenDate");
    EXPECT_EQ(date->key(), u"date");
    EXPECT_FALSE(date->option());
    EXPECT_FALSE(palette->menuForToken(4, palette)); // no menus in the palette

    // Copying the whole palette and pasting it gives all thirteen tokens; the field grows.
    const int oneLine = field->height();
    palette->selectAll();
    std::unique_ptr<QMimeData> copied(palette->createMimeDataFromSelection());
    // The selection offers no plain text, so the tokens cannot arrive elsewhere as bare titles.
    EXPECT_EQ(copied->formats(), QStringList{u"QYTokenInfo"_qs});
    // The paste goes behind the typed text. As the palette begins with a token, that text stays an
    // element of its own, and mid(1) below skips exactly it.
    field->moveCursor(QTextCursor::End);
    field->insertFromMimeData(copied.get());
    // Templates hold shared pointers, and comparing those would compare addresses. The serialised
    // forms compare kind, title, key and option instead.
    EXPECT_EQ(zqTabrinoDataSerialize(TokenTemplate(field->elements().mid(1))), zqTabrinoDataSerialize(offered));
    EXPECT_GT(field->height(), oneLine);
    field->clear();
    EXPECT_EQ(field->height(), oneLine);

    // An option picked in a token's menu reaches the record although no text changed.
    field->insertElements({date});
    QMenu* menu = field->menuForToken(0, field);
    ASSERT_TRUE(menu);
    // One action for each option, so a position in the menu is also a position in the token's list
    // of options.
    EXPECT_EQ(menu->actions().size(), date->options().size());
    menu->actions().at(2)->trigger(); // the year
    // trigger() has run the connected code by the time it returns, so the menu can go at once; the
    // test owns it.
    delete menu;
    const auto stored = zqTemplateUnserialize(settings().stringValue(attr::sTemplatePDFTopLeft));
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ(std::get<std::shared_ptr<QYToken>>(stored->first())->option(), u"year"_qs);
}

TEST_F(LibrarySettingsPage, TextsThatAreNoValueAreMarkedAndNotStored)
{
    auto window = windowFor(library);
    window->doShowLibrarySettings();
    auto* general = pageOf(*window)->section<GeneralSettingsView>(u"general"_qs);
    ASSERT_TRUE(general);
    const QByteArray before = settings().dataValue(attr::sTaxRatesJson);
    QLineEdit* entry = general->taxRates()->entryField();
    // One text that is no number, two rates that are not above zero and one just above the upper
    // limit of 100.
    for (const char* wrong : {"abc", "0", "-5", "100.5"}) {
        entry->clear();
        QTest::keyClicks(entry, QString::fromLatin1(wrong));
        QTest::keyClick(entry, Qt::Key_Return);
        EXPECT_EQ(entry->text(), QString::fromLatin1(wrong)); // stays for correction
        EXPECT_TRUE(FieldValidity::isShownInvalid(entry)) << wrong;
        EXPECT_EQ(settings().dataValue(attr::sTaxRatesJson), before) << wrong;
    }
    entry->clear();
    QTest::keyClicks(entry, u"19,0"_qs);
    // The mark goes away while typing, before Return. The text then counts as 19, whose key is in
    // the list already.
    EXPECT_FALSE(FieldValidity::isShownInvalid(entry));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_EQ(general->taxRates()->chipTexts().size(), 2); // 19 replaced, not added twice

    // Removing the last rate stores an empty object, not an absent attribute.
    for (const QString& key : settings().zqTaxRates().keys())
        general->taxRates()->removeTaxRate(key);
    EXPECT_EQ(settings().dataValue(attr::sTaxRatesJson), QByteArray("{}"));
    EXPECT_TRUE(general->taxRates()->chipTexts().isEmpty());
}

// The tracked folders' buttons show their whole texts and icons in German, where "Ordner
// hinzufügen…" is the longest: each is as wide as a button made afresh with its text and icon.
TEST_F(LibrarySettingsPage, TheTrackedFolderButtonsShowTheirWholeTextsInGerman)
{
    // Installed before the window is made, so that the buttons are created with the German texts.
    Localization::installTable(translationTable("de"));
    auto sources = QYSources::create();
    sources->setLibrary(library);
    auto window = windowFor(library, sources);
    window->doShowLibrarySettings();
    LibrarySettingsView* page = pageOf(*window);
    ASSERT_TRUE(page);
    page->showSection(u"observedFolders"_qs);
    // The section has to be laid out before widths mean anything; until the pending events are
    // handled, a button can still have a provisional size.
    QApplication::processEvents();
    const auto buttons =
        page->section<ObservedFoldersSettingsView>(u"observedFolders"_qs)->folders()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    QStringList texts;
    for (const QPushButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        texts << button->text();
        EXPECT_FALSE(button->icon().isNull());
        // A button without a parent is squeezed by no layout, so its size hint is the width that
        // icon and text need. It takes over the font, because a different one would make the
        // comparison worthless.
        QPushButton fresh(button->icon(), button->text());
        fresh.setFont(button->font());
        EXPECT_GE(button->width(), fresh.sizeHint().width());
    }
    EXPECT_TRUE(texts.contains(u"Ordner hinzufügen…"_qs)) << texts.join(u", ").toStdString();
    Localization::installTable({});
}

TEST_F(LibrarySettingsPage, PicturesOfEverySection)
{
    Localization::installTable(translationTable("en"));
    QTemporaryDir observed;
    ASSERT_TRUE(observed.isValid());
    auto sources = QYSources::create();
    sources->setLibrary(library);
    settings().setValue(attr::sSepaDebitorName, u"Kim Meyer"_qs);
    auto window = windowFor(library, sources);
    window->doShowLibrarySettings();
    LibrarySettingsView* page = pageOf(*window);
    ASSERT_TRUE(page);
    // Adds the folder directly, without a chooser, so that this section's picture shows a filled
    // list.
    page->section<ObservedFoldersSettingsView>(u"observedFolders"_qs)->folders()->addFolder(observed.path());
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        window->setPalette(dark ? darkPalette() : light);
        // The new palette reaches the child widgets through events, so they are handled before the
        // picture is taken.
        QApplication::processEvents();
        const QString look = dark ? u"dark"_qs : u"light"_qs;
        // save returns false when the file cannot be written, and that is all that is tested: the
        // pictures are for looking at and are not compared. Two looks of one window and seven
        // sections make sixteen files, such as library-settings-banking-dark.png.
        EXPECT_TRUE(window->grab().save(screenshotPath(u"library-settings-window-%1.png"_qs.arg(look))));
        for (const QString& name : LibrarySettingsView::sectionNames()) {
            page->showSection(name);
            QApplication::processEvents();
            EXPECT_TRUE(page->grab().save(screenshotPath(u"library-settings-%1-%2.png"_qs.arg(name, look))));
        }
    }
    Localization::installTable({});
}

} // namespace
