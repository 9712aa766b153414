#include "kit/Localize.h"
#include "kit/LCToolbarItem.h"
#include "kit/NibLoading.h"
#include "kit/QYView.h"
#include "kit/QYWindow.h"
#include "kit/ViewBindings.h"

#include "foundation/Localization.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// A string table for the test's life.
struct Table
{
    explicit Table(const QHash<QString, QString>& entries) { Localization::installTable(entries); }
    ~Table() { Localization::installTable({}); }
};

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(Localize, EllipsisOnlyInFoundTranslations)
{
    Table table({{s("Open..."), s("Öffnen...")}, {s("Same"), s("Same")}, {s("Format %1 of %2"), s("%1 von %2")}});
    struct Case
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Open...", "Öffnen…"}, // translated: the full stops become one character
        {"Save...", "Save..."}, // untranslated: shown as it stands
        {"Same", "Same"},       // a translation that equals its key
        {"", ""},               // not looked up
    };
    for (const auto& c : cases)
        EXPECT_EQ(localize(s(c.text)), s(c.shown)) << c.text;

    EXPECT_EQ(localizedString(s("Same")), s("Same"));
    EXPECT_EQ(localizedString(s("Save...")), std::nullopt);
    EXPECT_EQ(zqLocalized(s("Open...")), s("Öffnen...")); // no ellipsis rule
    EXPECT_EQ(zqLocalized(s("Missing")), s("Missing"));
    EXPECT_EQ(zqLocalized(s("Missing"), s("fallback")), s("fallback"));
    EXPECT_EQ(zqLocalized(s("Same"), s("fallback")), s("fallback")); // the key itself counts as none
    EXPECT_EQ(zqLocalized(s("Open..."), s("fallback")), s("Öffnen..."));
    EXPECT_EQ(zqLocalized(s("Format %1 of %2"), QVariantList{3, s("x")}), s("3 von x"));
}

TEST(Localize, ControlsTranslateTheirOwnTexts)
{
    Table table({{s("Title"), s("Titel")},
                 {s("Tip"), s("Hinweis")},
                 {s("Name"), s("Bezeichnung")},
                 {s("Amount"), s("Betrag")},
                 {s("Item"), s("Eintrag")},
                 {s("Menu"), s("Menü")},
                 {s("long.help"), s("Ein langer Hilfetext")},
                 {s("Hint"), s("Hinweistext")},
                 {s("Tab"), s("Reiter")}});

    QWidget root;
    root.setToolTip(s("Tip"));
    auto* box = new QGroupBox(s("Title"), &root);
    auto* label = new QLabel(s("Name"), box); // inside the box: visited through it
    auto* keyed = new QLabel(s("Name"), &root);
    keyed->setProperty(kIdentifierProperty, s("long.help"));
    auto* unkeyed = new QLabel(s("Name"), &root);
    unkeyed->setProperty(kIdentifierProperty, s("no.such.key"));
    auto* field = new QLineEdit(&root);
    field->setPlaceholderText(s("Hint"));
    field->setText(s("Amount"));
    auto* button = new QPushButton(s("Title"), &root);
    auto* menu = new QMenu(s("Menu"), button);
    menu->addAction(s("Item"));
    menu->addMenu(new QMenu(s("Title"), menu));
    button->setMenu(menu);
    auto* imageOnly = new QToolButton(&root);
    imageOnly->setText(s("Title"));
    imageOnly->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* popUp = new QComboBox(&root);
    popUp->addItems({s("Item"), s("Title")});
    auto* tabs = new QTabWidget(&root);
    tabs->addTab(new QLabel(s("Name")), s("Tab"));
    auto* tableView = new QTableView(&root);
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({s("Amount"), s("Unknown")});
    tableView->setModel(&model);

    localize(&root);

    EXPECT_EQ(root.toolTip(), s("Hinweis"));
    EXPECT_EQ(box->title(), s("Titel"));
    EXPECT_EQ(label->text(), s("Bezeichnung"));
    EXPECT_EQ(keyed->text(), s("Ein langer Hilfetext")); // the identifier keys the text
    EXPECT_EQ(unkeyed->text(), s("Bezeichnung"));        // no translation of it: the own text
    EXPECT_EQ(field->placeholderText(), s("Hinweistext"));
    EXPECT_EQ(field->text(), s("Betrag"));
    EXPECT_EQ(button->text(), s("Titel"));
    EXPECT_EQ(menu->title(), s("Menü"));
    EXPECT_EQ(menu->actions()[0]->text(), s("Eintrag"));
    EXPECT_EQ(menu->actions()[1]->menu()->title(), s("Titel"));
    EXPECT_EQ(imageOnly->text(), s("Title")); // shows only an image: its title stays
    EXPECT_EQ(popUp->itemText(0), s("Eintrag"));
    EXPECT_EQ(popUp->itemText(1), s("Titel"));
    EXPECT_EQ(tabs->tabText(0), s("Reiter"));
    EXPECT_EQ(qobject_cast<QLabel*>(tabs->widget(0))->text(), s("Bezeichnung"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), s("Betrag"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), s("Unknown"));
}

TEST(Localize, ToolbarsAndActions)
{
    Table table({{s("Import..."), s("Importieren...")}, {s("Tip"), s("Hinweis")}});
    QToolBar toolBar;
    QAction* plain = toolBar.addAction(s("Import..."));
    QAction* tipped = toolBar.addAction(s("Import..."));
    tipped->setToolTip(s("Tip"));
    localize(&toolBar);
    EXPECT_EQ(plain->text(), s("Importieren…"));
    EXPECT_EQ(plain->toolTip(), s("Importieren…")); // follows the text
    EXPECT_EQ(tipped->toolTip(), s("Hinweis"));
}

TEST(Localize, LocalizeNameTranslatesAtOnceEachTimeItIsSet)
{
    // The translation of a translation is looked up again.
    Table table({{s("first"), s("second")}, {s("second"), s("third")}});
    QLabel label(s("first"));
    label.setProperty(kLocalizeNameProperty, true);
    EXPECT_EQ(label.text(), s("second"));
    label.setProperty(kLocalizeNameProperty, false);
    EXPECT_EQ(label.text(), s("third"));

    QMenu menu(s("first"));
    menu.setProperty(kLocalizeNameProperty, QString());
    EXPECT_EQ(menu.title(), s("second"));
}

TEST(Localize, LoadedTreesWakeUpTranslated)
{
    Table table(
        {{s("Library"), s("Bibliothek")}, {s("Import..."), s("Importieren...")}, {s("Name"), s("Bezeichnung")}});
    QYWindow window;
    window.setWindowTitle(s("Library"));
    QToolBar* toolBar = window.addToolBar(s("Main"));
    auto* item = new LCToolbarItem(s("Import..."), &window);
    toolBar->addAction(item);
    auto* pane = new QYView;
    auto* label = new QLabel(s("Name"), pane);
    window.setCentralWidget(pane);
    awakeFromNib(&window);
    EXPECT_EQ(window.windowTitle(), s("Bibliothek"));
    EXPECT_EQ(item->text(), s("Importieren…"));
    EXPECT_EQ(label->text(), s("Bezeichnung"));
}

TEST(Localize, BindingPlaceholdersAreTranslatedAndRebound)
{
    Table table({{s("No title"), s("Ohne Titel")}, {s("Several..."), s("Mehrere...")}, {s("Pattern"), s("Muster")}});
    QObject document;
    QLineEdit field;
    ViewBindings::bind(&field, s("value"), &document, s("title"),
                       {{BindingOption::NullPlaceholder, s("No title")},
                        {BindingOption::MultipleValuesPlaceholder, s("Several...")},
                        {s("NSValueTransformerName"), s("Pattern")}, // no text option: kept as it is
                        {BindingOption::NotApplicablePlaceholder, 12}});
    EXPECT_EQ(field.placeholderText(), s("No title"));
    QLineEdit unbound; // bound to nothing: nothing to translate
    ViewBindings::bind(&unbound, s("value"), nullptr, s("title"), {{BindingOption::NullPlaceholder, s("No title")}});

    localize(&field);
    localize(&unbound);
    const auto info = ViewBindings::infoForBinding(&field, s("value"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->observed, &document);
    EXPECT_EQ(info->keyPath, s("title"));
    EXPECT_EQ(info->options.value(BindingOption::NullPlaceholder), s("Ohne Titel"));
    EXPECT_EQ(info->options.value(BindingOption::MultipleValuesPlaceholder), s("Mehrere…"));
    EXPECT_EQ(info->options.value(s("NSValueTransformerName")), s("Pattern"));
    EXPECT_EQ(info->options.value(BindingOption::NotApplicablePlaceholder), 12);
    EXPECT_EQ(field.placeholderText(), s("Ohne Titel"));
    EXPECT_EQ(ViewBindings::infoForBinding(&unbound, s("value"))->options.value(BindingOption::NullPlaceholder),
              s("No title"));
}
