// The program in German, walked as a user looks at it: the library window with every menu of its
// menu bar and its context menus, the detail of a document, the export and report sheets with
// their column lists, the application settings and the new-library form. Every text the
// translation gives is marked; a text shown without the mark is one the translation does not
// cover, and the test names it with where it was seen.
#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/LibrarySession.h"
#include "app/MainWindow.h"
#include "app/NewLibraryForm.h"
#include "app/QYAppDelegate.h"

#include "detail/DocumentDetailView.h"

#include "export/QYExport.h"
#include "export/QYExportController.h"
#include "export/QYReport.h"
#include "export/QYReportController.h"

#include "window/DocumentListModel.h"

#include "settings/AppSettingsWindow.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include "support/MainLoop.h"

#include "../window/TranslationTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Installs a German table whose texts are wrapped in a pair of marks, opens a library with one
// document and hands its windows, menus and sheets to Walk. Walk reads the texts of visible parts
// and passes them to needsNoTranslation, which cuts the marked passages and accepts the rest if it
// holds no foreign word. What is left over is collected with its place and reported once at the
// end. The table and the locale belong to the whole process: they are set before a window is
// built, and TearDown puts the English ones back.
const QString kOpen = QStringLiteral("\u27e6");
// Neither mark may occur in a text of its own accord, since everything from one to the other is
// cut out as translated.
const QString kClose = QStringLiteral("\u27e7");

// Texts that are no words of the interface: numbers, amounts, dates, codes, names of the product
// and of other products, and what the test itself put into the library.
bool needsNoTranslation(const QString& shown, const QStringList& data)
{
    // Reduces the text to what the translation did not give, then judges that rest. With both
    // marks around "Belege" in "Belege (3)", " (3)" remains and passes as wordless; in an unmarked
    // "Export PDF" the word "Export" is neither a name nor test data, so the text is reported.
    QString text = shown;
    // The match stops at the first closing mark. With two marked passages in one text, an unmarked
    // word between them stays and is still found; a greedy pattern would swallow it.
    text.remove(QRegularExpression(kOpen + QStringLiteral("[^") + kClose + QStringLiteral("]*") + kClose));
    // A mnemonic sign counts as punctuation and would split a word below: "P&DF" would become "P"
    // and "DF", neither of them a known name.
    text.remove(u'&');
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))); // the markup of a link
    text = text.trimmed();
    if (text.isEmpty())
        return true;
    // Covers texts made of digits, spaces, punctuation and symbols, such as "12,50 €". The second
    // pattern takes a text that consists of exactly three capitals, such as "EUR".
    static const QRegularExpression noWords(QStringLiteral(R"(^[\d\s\p{P}\p{S}]*$)"));
    static const QRegularExpression code(QStringLiteral(R"(^[A-Z]{3}$)"));
    if (noWords.match(text).hasMatch() || code.match(text).hasMatch())
        return true;
    static const QStringList names{QStringLiteral("Papyrant"), QStringLiteral("GrandTotal"), QStringLiteral("DATEV"),
                                   QStringLiteral("Bluesky"),  QStringLiteral("Mastodon"),   QStringLiteral("Facebook"),
                                   QStringLiteral("CSV"),      QStringLiteral("JSON"),       QStringLiteral("PDF"),
                                   QStringLiteral("ZIP"),      QStringLiteral("IBAN"),       QStringLiteral("BIC"),
                                   QStringLiteral("SEPA")};
    // One unknown word is enough to report the whole text. The comparison is exact, case included,
    // and goes word by word, so a name or title of several words must be listed as single words.
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral(R"([\s\p{P}\p{S}\d]+)")), Qt::SkipEmptyParts))
        if (!names.contains(word) && !data.contains(word))
            return false;
    return true;
}

// Collects the gaps instead of asserting on them, so that one run names them all. The words given
// to the constructor are those the test put into the library itself.
class Walk
{
public:
    explicit Walk(QStringList data) : m_data(std::move(data)) {}

    void text(const QString& shown, const QString& where)
    {
        // A text of the translation carries its mark, possibly inside a longer text (a count, a name).
        if (!needsNoTranslation(shown, m_data))
            m_missing << where + QStringLiteral(": \"") + shown + u'"';
    }

    void menu(QMenu* menu, const QString& where)
    {
        // Menus that fill themselves when they open.
        emit menu->aboutToShow();
        // Read after aboutToShow, which is sent by hand because the menu is not opened on the
        // screen.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString path = where + QStringLiteral(" › ") + action->text();
            text(action->text(), where);
            // The parameter hides the method of the same name, hence this->. The path grows by one
            // level, so a gap in a submenu is reported with the menus that lead to it.
            if (action->menu())
                this->menu(action->menu(), path);
        }
    }

    void widget(QWidget* root, const QString& where)
    {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        // findChildren gives the descendants without the root, whose own text or toolbar would be
        // missed.
        all.prepend(root);
        for (QWidget* widget : all) {
            // Asks whether the widget shows within its window, so pages and panes that are hidden
            // at the moment are skipped. A caller that wants them walked has to bring them to the
            // front first.
            if (!widget->isVisibleTo(root->window()))
                continue;
            const QString here = where + QStringLiteral(" / ") + QString::fromLatin1(widget->metaObject()->className());
            // The first fitting kind decides what is read. A label set to rich text fits none of
            // the kinds and is passed over; links in other labels lose their markup in
            // needsNoTranslation.
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->textFormat() != Qt::RichText)
                text(label->text(), here);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text(button->text(), here);
            else if (auto* group = qobject_cast<QGroupBox*>(widget))
                text(group->title(), here);
            else if (auto* line = qobject_cast<QLineEdit*>(widget))
                text(line->placeholderText(), here + QStringLiteral(" (placeholder)"));
            else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
                for (int i = 0; i < tabs->count(); ++i)
                    text(tabs->tabText(i), here + QStringLiteral(" (tab)"));
            else if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->model()) {
                // A header is itself an item view, so this branch has to stand before the one for
                // views; otherwise the model's rows would be read here in place of the column
                // titles.
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        text(header->model()->headerData(i, header->orientation()).toString(),
                             here + QStringLiteral(" (column)"));
            } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model())
                items(*view, {}, here + QStringLiteral(" (row)"));
            if (auto* bar = qobject_cast<QToolBar*>(widget))
                for (QAction* action : bar->actions())
                    if (action->isVisible() && !action->isSeparator()) {
                        text(action->text(), here + QStringLiteral(" (tool)"));
                        // An action without a tool tip of its own returns one derived from its
                        // text, so this line gets a text either way.
                        text(action->toolTip(), here + QStringLiteral(" (tool tip)"));
                    }
        }
    }

    QStringList missing() const { return m_missing; }

private:
    // The rows of a list, table or tree (the export and report sheets' column lists among them):
    // their texts and hover texts in the columns the view shows.
    void items(const QAbstractItemView& view, const QModelIndex& parent, const QString& where)
    {
        const QAbstractItemModel& model = *view.model();
        const auto* table = qobject_cast<const QTableView*>(&view);
        const auto* tree = qobject_cast<const QTreeView*>(&view);
        for (int row = 0; row < model.rowCount(parent); ++row)
            for (int column = 0; column < model.columnCount(parent); ++column) {
                // For a view that is neither table nor tree both pointers are null, and all its
                // columns are read.
                if ((table && table->isColumnHidden(column)) || (tree && tree->isColumnHidden(column)))
                    continue;
                const QModelIndex index = model.index(row, column, parent);
                // A cell without a text or hover text gives an empty string, which passes as
                // needing no translation.
                text(index.data(Qt::DisplayRole).toString(), where);
                text(index.data(Qt::ToolTipRole).toString(), where + QStringLiteral(" (hover text)"));
                // Children are followed from the first column, where Qt's models hang them by
                // convention. The recursion goes through the model, so branches that are collapsed
                // in the view are read too.
                if (column == 0 && model.hasChildren(index))
                    items(view, index, where);
            }
    }

    QStringList m_data;
    QStringList m_missing;
};

class GermanWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* key : {"QYPrefLastOpenDocumentURL", "RecentLibraries", "FirstLaunchCheck",
                                "QYOutlineSelection", "QYOutlineExpansionArray"})
            UserDefaults::standard().removeObject(QString::fromLatin1(key));
        // Set before the windows exist, because a new default applies to QLocale objects made
        // afterwards.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QHash<QString, QString> german = translationTable("de", kOpen, kClose);
        // A nearly empty table stops the test here, instead of having almost every text reported
        // as a gap. TearDown still runs after this failure.
        ASSERT_GT(german.size(), 100);
        Localization::installTable(german);
    }
    void TearDown() override
    {
        Localization::installTable(translationTable("en"));
        QLocale::setDefault(QLocale::c());
    }
    QTemporaryDir folder;
};

TEST_F(GermanWalkTest, EveryWindowAndMenuSpeaksGerman)
{
    ASSERT_TRUE(folder.isValid());
    const QString package = folder.filePath(QStringLiteral("Belege.papyrant"));
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, state));

    QYAppDelegate delegate;
    AppServices services{delegate, delegate, QStringLiteral(PAPYRANT_BINARY_DIR "/resources/scripts")};
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching(CommandLine{});
    delegate.openDocumentAtUrl(package);
    const auto window = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<MainWindow*>(widget); shown && shown->isVisible())
                return shown;
        // The cast gives both returns the same type, without which the lambda's return type could
        // not be deduced.
        return static_cast<MainWindow*>(nullptr);
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return window() && window()->isLoaded(); }));
    auto library = delegate.documentController().currentDocument();
    ASSERT_TRUE(library);
    SettingsSchema* settings = library->settingsShare();
    settings->setValue(QStringLiteral("sShowReference"), true);
    settings->setValue(QStringLiteral("sShowPayment"), true);
    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    doc->setValue(QStringLiteral("title"), QStringLiteral("Quittung Tankstelle"));
    doc->setValue(QStringLiteral("busy"), false);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    // The library's name and the two words of the document's title. A test document with other
    // words needs them added here, or its own title is reported as untranslated.
    const QStringList data{QStringLiteral("Belege"), QStringLiteral("Quittung"), QStringLiteral("Tankstelle")};
    Walk walk(data);

    MainWindow& main = *window();
    for (QAction* menu : main.menuBar()->actions())
        if (menu->menu() && menu->isVisible()) {
            walk.text(menu->text(), QStringLiteral("menu bar"));
            walk.menu(menu->menu(), menu->text());
        }
    // Walked before the document is selected, then again once it is, because the two states can
    // show different widgets.
    walk.widget(&main, QStringLiteral("library window"));
    delete main.makeListMenu(&main); // built once empty, then over the document
    // Finds the document by its uid and gives -1 until the list has it, so the wait below ends
    // exactly when a row can be selected.
    const auto row = [&] {
        for (int i = 0; i < main.documents()->rowCount(); ++i)
            if (main.documents()->uidAt(i) == doc->uid())
                return i;
        return -1;
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return row() >= 0; }));
    main.documentList()->selectRow(row());
    // The detail follows the selection with a delay, so the walk waits until it holds this very
    // document.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return main.detailView()->record() == doc; }));
    QMenu* listMenu = main.makeListMenu(&main);
    walk.menu(listMenu, QStringLiteral("list's context menu"));
    delete listMenu;
    testsupport::pumpFor(200);
    walk.widget(&main, QStringLiteral("library window with a document"));

    // The sheets the list's commands open, on the document chosen there.
    const auto command = [&](const char* key) {
        // Compares with lc(), so the action is found by its translated text and the key stays
        // independent of the language. False means absent or disabled, and the caller's assertion
        // stops the test there.
        std::unique_ptr<QMenu> menu(main.makeListMenu(&main));
        for (QAction* action : menu->actions())
            if (action->text() == lc(QString::fromLatin1(key)) && action->isEnabled()) {
                action->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(command("list.export"));
    QYExportController* exportSheet = LibrarySession::current()->exporter()->exportController();
    ASSERT_TRUE(exportSheet && testsupport::pumpUntil([&] { return exportSheet->isVisible(); }));
    walk.widget(exportSheet, QStringLiteral("export sheet"));
    // Closed before the next command, so that the report sheet opens over the window alone.
    exportSheet->reject();
    ASSERT_TRUE(command("list.report"));
    QYReportController* reportSheet = LibrarySession::current()->report()->reportController();
    ASSERT_TRUE(reportSheet && testsupport::pumpUntil([&] { return reportSheet->isVisible(); }));
    // The preview laid out, with its page count under it.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const auto& preview = reportSheet->printDocument();
        // Completion by itself is not enough, as the label could still hold its earlier text. The
        // one short document fills one page, so the label must equal the translated count for 1.
        return preview->isCompleted()
               && reportSheet->pageCountLabel()->text() == lcCount(QStringLiteral("report.pages"), 1);
    }));
    walk.widget(reportSheet, QStringLiteral("report sheet"));
    reportSheet->reject();

    {
        AppSettingsWindow::Options options;
        options.languages = {QStringLiteral("deu"), QStringLiteral("eng")};
        // Does nothing when called, so the walk cannot start a real check.
        options.checkForUpdates = [] {};
        AppSettingsWindow preferences(options);
        preferences.show();
        for (const QString& pane : preferences.paneIdentifiers()) {
            // Panes not in front are hidden and would be skipped, so each one is selected before
            // its walk and named in the reported place.
            preferences.selectPane(pane);
            walk.widget(&preferences, QStringLiteral("settings window, ") + pane);
        }
    }
    {
        NewLibraryForm form(nullptr, StateCreate::makeDefault());
        // Shown first because the walk also tests the root's own visibility, and a hidden form
        // would be left out.
        form.show();
        walk.widget(&form, QStringLiteral("new-library form"));
    }

    EXPECT_TRUE(walk.missing().isEmpty()) << "texts the German translation does not cover:\n  "
                                          << walk.missing().join(QStringLiteral("\n  ")).toStdString();
    delegate.applicationShouldTerminate();
}

} // namespace
