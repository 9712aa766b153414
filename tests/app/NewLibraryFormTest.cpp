#include "app/NewLibraryForm.h"
#include "app/NewLibraryFormModel.h"

#include "kit/DarkPalette.h"

#include "foundation/Localization.h"

// The program's texts, for the pictures.
#include "../window/TranslationTable.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class NewLibraryFormTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    static StateCreate stateIn(QLocale::Language language, QLocale::Territory territory)
    {
        QLocale::setDefault(QLocale(language, territory));
        return StateCreate::makeDefault();
    }
};

TEST_F(NewLibraryFormTest, StartsWithTheLocalesCurrencyAndRatesInOrder)
{
    NewLibraryFormModel german(stateIn(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.currency(), QStringLiteral("EUR"));
    EXPECT_EQ(german.chipKeys(), (QStringList{QStringLiteral("7"), QStringLiteral("19")}));
    EXPECT_EQ(german.chipText(QStringLiteral("7")), QStringLiteral("7\u2009%"));

    NewLibraryFormModel american(stateIn(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(american.currency(), QStringLiteral("USD"));
    EXPECT_TRUE(american.chipKeys().isEmpty());
}

TEST_F(NewLibraryFormTest, TypedRates)
{
    struct Case
    {
        QString typed;
        bool taken;
        QString key;
    } cases[] = {
        {QStringLiteral("7,5"), true, QStringLiteral("7.5")},
        {QStringLiteral("7.5%"), true, QStringLiteral("7.5")},
        {QStringLiteral("100"), true, QStringLiteral("100")},
        {QStringLiteral("0"), false, {}},
        {QStringLiteral("-5"), false, {}},
        {QStringLiteral("100.5"), false, {}},
        {QStringLiteral("abc"), false, {}},
    };
    for (const Case& c : cases) {
        StateCreate empty;
        empty.currency = QStringLiteral("EUR");
        NewLibraryFormModel model(empty);
        model.setNewTaxRate(c.typed);
        EXPECT_EQ(model.addTaxRate(), c.taken) << c.typed.toStdString();
        if (c.taken) {
            EXPECT_EQ(model.chipKeys(), QStringList{c.key});
            EXPECT_TRUE(model.hintVisible());
        } else {
            EXPECT_EQ(model.newTaxRate(), c.typed); // stays for correction
            EXPECT_TRUE(model.chipKeys().isEmpty());
        }
    }
}

TEST_F(NewLibraryFormTest, ARateTypedAgainReplacesItsChip)
{
    NewLibraryFormModel model(stateIn(QLocale::German, QLocale::Germany));
    model.setNewTaxRate(QStringLiteral("19"));
    EXPECT_TRUE(model.addTaxRate());
    EXPECT_EQ(model.chipKeys().size(), 2);
    EXPECT_TRUE(model.newTaxRate().isEmpty());
    model.removeRate(QStringLiteral("7"));
    model.removeRate(QStringLiteral("19"));
    EXPECT_TRUE(model.state().taxRates.isEmpty());
}

TEST_F(NewLibraryFormTest, TheFormShowsAndEditsTheState)
{
    NewLibraryForm form(nullptr, stateIn(QLocale::German, QLocale::Germany));
    EXPECT_EQ(form.currencyPicker()->currentData().toString(), QStringLiteral("EUR"));
    EXPECT_EQ(form.chipTexts(), (QStringList{QStringLiteral("7\u2009%"), QStringLiteral("19\u2009%")}));
    QTest::keyClicks(form.addField(), QStringLiteral("16"));
    QTest::keyClick(form.addField(), Qt::Key_Return);
    EXPECT_EQ(form.chipTexts(),
              (QStringList{QStringLiteral("7\u2009%"), QStringLiteral("16\u2009%"), QStringLiteral("19\u2009%")}));
    EXPECT_TRUE(form.addField()->text().isEmpty());
    form.currencyPicker()->setCurrentIndex(form.currencyPicker()->findData(QStringLiteral("CHF")));
    emit form.currencyPicker()->activated(form.currencyPicker()->currentIndex());
    EXPECT_EQ(form.model().currency(), QStringLiteral("CHF"));
}

// The currencies in use come first, each with its name; withdrawn ones follow, named too.
TEST_F(NewLibraryFormTest, TheCurrenciesInUseComeFirstWithTheirNames)
{
    NewLibraryForm form(nullptr, stateIn(QLocale::German, QLocale::Germany));
    QComboBox* picker = form.currencyPicker();
    const int euro = picker->findData(QStringLiteral("EUR"));
    const int franc = picker->findData(QStringLiteral("CHF"));
    const int lira = picker->findData(QStringLiteral("TRL"));
    const int rouble = picker->findData(QStringLiteral("SUR"));
    const int bitcoin = picker->findData(QStringLiteral("BTC"));
    ASSERT_TRUE(euro >= 0 && franc >= 0 && lira >= 0 && rouble >= 0 && bitcoin >= 0);
    EXPECT_LT(euro, lira);
    EXPECT_LT(franc, rouble);
    EXPECT_LT(bitcoin, lira); // a code the name tables do not know counts as in use
    EXPECT_TRUE(picker->itemText(euro).startsWith(QStringLiteral("EUR – "))) << picker->itemText(euro).toStdString();
    EXPECT_GT(picker->itemText(lira).size(), 6) << picker->itemText(lira).toStdString();
    EXPECT_EQ(picker->itemText(bitcoin), QStringLiteral("BTC"));
}

// In the dialog, Enter in the rate field adds the rate instead of pressing the default button, and
// rates that wrap onto further rows stay inside the window.
TEST_F(NewLibraryFormTest, InTheDialogEnterAddsTheRateAndEveryRowStaysInside)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new NewLibraryForm(&dialog, stateIn(QLocale::German, QLocale::Germany));
    layout->addWidget(form);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole)->setDefault(true);
    layout->addWidget(buttons);
    int accepted = 0;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] { ++accepted; });
    dialog.resize(300, dialog.sizeHint().height());
    dialog.show();
    QCoreApplication::processEvents();

    for (const QString& rate : {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("16"), QStringLiteral("20"),
                                QStringLiteral("25"), QStringLiteral("2,5")}) {
        QTest::keyClicks(form->addField(), rate);
        QTest::keyClick(form->addField(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(form->chipTexts().size(), 8);
    dialog.layout()->activate();
    QCoreApplication::processEvents();
    const QRect field(form->addField()->mapTo(&dialog, QPoint(0, 0)), form->addField()->size());
    EXPECT_TRUE(dialog.rect().contains(field)) << field.bottom() << " > " << dialog.height();
    const QRect buttonsRect = buttons->geometry();
    EXPECT_LE(field.bottom(), buttonsRect.top());

    // An empty field leaves Enter to the dialog.
    QTest::keyClick(form->addField(), Qt::Key_Return);
    EXPECT_EQ(accepted, 1);
    QDir().mkpath(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots/new-library-form-rates.png")));
}

// Pictures of the form with its two rates in the build folder, light and dark, for people to
// look at.
// The rates' add and remove buttons show the icon theme's signs also when the form is the first
// thing that asks for an icon (a bare X session names no theme): the kit's look-up finds it, and
// the plain "+" and "×" stand in only where no theme has them.
TEST_F(NewLibraryFormTest, TheRateButtonsShowTheThemesIcons)
{
    NewLibraryForm form(nullptr, stateIn(QLocale::German, QLocale::Germany));
    const QList<QToolButton*> buttons = form.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3); // one for each of the two rates, and the add button
    for (const QToolButton* button : buttons) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->text(), QString());
    }
}

TEST_F(NewLibraryFormTest, Screenshot)
{
    Localization::installTable(translationTable("de"));
    NewLibraryForm form(nullptr, stateIn(QLocale::German, QLocale::Germany));
    EXPECT_EQ(form.chipTexts().size(), 2);
    form.resize(420, form.sizeHint().height());
    form.show();
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(form.grab().save(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots/new-library-form.png")));
    const QPalette light = QApplication::palette();
    QStyle* style = QApplication::style();
    const QString styleName = style ? style->name() : QString();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots/new-library-form-dark.png")));
    QApplication::setPalette(light);
    if (!styleName.isEmpty())
        QApplication::setStyle(QStyleFactory::create(styleName));
    Localization::installTable({});
}

TEST_F(NewLibraryFormTest, ACurrencyOutsideTheListStaysChosen)
{
    StateCreate state;
    state.currency = QStringLiteral("XYZ");
    NewLibraryForm form(nullptr, state);
    EXPECT_EQ(form.currencyPicker()->currentIndex(), -1);
    EXPECT_EQ(form.model().currency(), QStringLiteral("XYZ"));
}

} // namespace
