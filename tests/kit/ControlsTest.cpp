/*
 * Drives the kit's controls as live Qt widgets: simulated keys, clicks and focus changes go in,
 * and the checks read back text, colours, geometry or the calls a helper recorded. Several text
 * field tests share a window with a second widget in it, because what they check happens as the
 * focus enters or leaves the field. The menu test looks at its button from a timer while the menu
 * is open. The localization table outlives a single test, so the tests that install one empty it
 * again.
 */
#include "kit/ContinuityHost.h"
#include "kit/DynamicPlaceholder.h"
#include "kit/QYImageView.h"
#include "kit/QYLabel.h"
#include "kit/QYMenu.h"
#include "kit/QYMenuButton.h"
#include "kit/QYOptionalDimmedTextField.h"
#include "kit/QYPopUpButton.h"
#include "kit/QYTextEditorField.h"
#include "kit/QYTextField.h"
#include "kit/QYTextFieldCell.h"
#include "kit/QYTextView.h"
#include "kit/ZqLazyTextField.h"

#include "foundation/Localization.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

TEST(QYPopUpButton, ThreeHyphensBecomeSeparators)
{
    QYPopUpButton popUp;
    popUp.addItems({QStringLiteral("A"), QStringLiteral("---"), QStringLiteral("B"), QStringLiteral("--"),
                    QStringLiteral(" ---")});
    const auto isSeparator = [&](int i) {
        // QComboBox marks its own separators with this text in this role, so the check does not
        // depend on how a row is drawn.
        return popUp.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
    };
    // Stands for the menu being about to open. The count stays 5, so an entry is turned in place
    // and later indexes still hold.
    popUp.menuNeedsUpdate();
    ASSERT_EQ(popUp.count(), 5);
    EXPECT_EQ(popUp.itemText(0), QStringLiteral("A"));
    EXPECT_TRUE(isSeparator(1));
    EXPECT_EQ(popUp.itemText(2), QStringLiteral("B"));
    EXPECT_FALSE(isSeparator(3));         // two hyphens stay an item
    EXPECT_FALSE(isSeparator(4));         // so does a blank before three
    popUp.addItem(QStringLiteral("---")); // items added later turn when the menu next opens
    popUp.menuNeedsUpdate();
    EXPECT_TRUE(isSeparator(5));
    EXPECT_EQ(popUp.focusPolicy(), Qt::StrongFocus);
}

namespace {

// Keeps the calls in order. The test never hands this window to a button, so a button inside it
// has to find it by itself.
class ContinuityWindow : public QWidget, public ContinuityHost
{
public:
    QList<bool> allowed;
    void setAllowContinuity(bool allow) override { allowed.append(allow); }
};

struct MenuSeen
{
    bool buttonDown = false;
    int menuTop = 0;
    QList<bool> allowedWhileOpen;
};

// Presses `button` and looks at it while its menu is open, then closes the menu.
MenuSeen pressAndLook(QYMenuBaseButton& button, ContinuityWindow& window)
{
    MenuSeen seen;
    // The timer must be queued before the press: it fires in the event loop that runs while the
    // menu is open, and closing the popup there lets the press return. It writes to `seen` by
    // reference, so it has to fire before this function ends.
    QTimer::singleShot(0, [&] {
        seen.buttonDown = button.isDown();
        seen.allowedWhileOpen = window.allowed;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            seen.menuTop = popup->geometry().top();
            popup->close();
        }
    });
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(3, 3));
    return seen;
}

} // namespace

TEST(QYMenuButton, OpensItsMenuBelowWhilePressed)
{
    ContinuityWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QYMenuButton(QStringLiteral("Import"));
    auto* continuity = new QYMenuContinuityButton(QStringLiteral("Scan"));
    layout->addWidget(plain);
    layout->addWidget(continuity);
    QMenu menu;
    menu.addAction(QStringLiteral("From file"));
    plain->setMenu(&menu);
    continuity->setMenu(&menu);
    window.move(20, 20);
    window.show();
    // Lets the pending show and layout events run, so the button has its final place and height
    // before positions are compared.
    QApplication::processEvents();

    const MenuSeen seen = pressAndLook(*plain, window);
    EXPECT_TRUE(seen.buttonDown);
    EXPECT_FALSE(plain->isDown());
    // The menu starts 6 pixels below the button: with its top at 40 and a height of 30, the menu's
    // top is at 76.
    EXPECT_EQ(seen.menuTop, plain->mapToGlobal(QPoint(0, plain->height())).y() + 6);
    EXPECT_EQ(window.allowed, QList<bool>{false});

    window.allowed.clear();
    const MenuSeen offered = pressAndLook(*continuity, window);
    EXPECT_EQ(offered.allowedWhileOpen, QList<bool>{true});
    // The continuity button allows it before the menu opens and takes it back once the menu has
    // closed; the plain button sends the single false alone.
    EXPECT_EQ(window.allowed, (QList<bool>{true, false}));

    // Without a menu it is a plain button.
    QYMenuButton bare(QStringLiteral("Bare"));
    QSignalSpy clicks(&bare, &QAbstractButton::clicked);
    bare.show();
    QTest::mouseClick(&bare, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

namespace {

class Recorder : public QYTextFieldDelegate
{
public:
    // One list for all four calls, so comparing it checks their order and also that none came
    // twice.
    QStringList calls;
    void textFieldWillBecomeFirstResponder(QWidget*) override { calls << QStringLiteral("willBecome"); }
    void textFieldDidBecomeFirstResponder(QWidget*) override { calls << QStringLiteral("didBecome"); }
    void textFieldWillResignFirstResponder(QWidget*) override { calls << QStringLiteral("willResign"); }
    void textFieldDidResignFirstResponder(QWidget*) override { calls << QStringLiteral("didResign"); }
};

// A shown, active window with a field and a second field to move the focus to.
template <class Field>
struct FieldWindow
{
    QWidget window;
    Field* field = new Field;
    QLineEdit* other = new QLineEdit;
    FieldWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        // Qt gives a widget the keyboard focus only in the active window; without this the focus
        // checks would see no change.
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

TEST(QYTextField, TellsItsDelegateAroundFocusChanges)
{
    FieldWindow<QYTextField> w;
    Recorder recorder;
    // The focus is moved away before the delegate is attached, so the recorder starts empty even
    // if the field had the focus on showing.
    w.other->setFocus();
    w.field->setResponderDelegate(&recorder);
    w.field->doBecomeFirstResponder();
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("willBecome"), QStringLiteral("didBecome")}));
    recorder.calls.clear();
    w.other->setFocus();
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("willResign"), QStringLiteral("didResign")}));
}

TEST(QYTextField, ShowsTheNormalFormOnceEditingEnds)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale holds for the whole process. Under en_US the typed 1.234,5 is still
    // read as 1234.5 and written back as 1,234.50, with a grouping comma and two decimals.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    FieldWindow<QYTextField> w;
    w.field->setValueTransformerName(QStringLiteral("QYAmountTransformer"));
    w.field->setFocus();
    QTest::keyClicks(w.field, QStringLiteral("1.234,5"));
    QTest::keyClick(w.field, Qt::Key_Return); // Return ends editing in a one-line field
    EXPECT_EQ(w.field->text(), QStringLiteral("1,234.50"));

    FieldWindow<QYTextField> plain; // without a transformer the typed text stays
    plain.field->setFocus();
    QTest::keyClicks(plain.field, QStringLiteral("1.234,5"));
    plain.other->setFocus();
    EXPECT_EQ(plain.field->text(), QStringLiteral("1.234,5"));
}

TEST(QYTextEditorField, ReturnStartsANewLine)
{
    FieldWindow<QYTextEditorField> w;
    w.field->setFocus();
    QTest::keyClicks(w.field, QStringLiteral("a"));
    QTest::keyClick(w.field, Qt::Key_Return);
    QTest::keyClicks(w.field, QStringLiteral("b"));
    EXPECT_EQ(w.field->toPlainText(), QStringLiteral("a\nb"));
    QTest::keyClick(w.field, Qt::Key_Tab); // Tab moves on
    EXPECT_TRUE(w.other->hasFocus());
}

TEST(ZqLazyTextField, CommitsOnceEachTimeItLosesTheFocus)
{
    Localization::installTable({{QStringLiteral("title.placeholder"), QStringLiteral("Titel")}});
    QStringList commits;
    QWidget window;
    // The callback writes to `commits`, which is declared before the window and so outlives the
    // field, even if the field loses the focus while being destroyed.
    auto* field = new ZqLazyTextField(QStringLiteral("title.placeholder"), QStringLiteral("x"),
                                      [&](const QString& text) { commits << text; });
    auto* other = new QLineEdit;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    // With the table empty again, the placeholder can only be right if it was translated earlier
    // and then kept.
    Localization::installTable({});
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Titel"));

    field->setFocus();
    // The cursor of a new text edit stands at the start, where typing would give yzx instead of
    // xyz.
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("yz"));
    EXPECT_TRUE(commits.isEmpty()); // not on every key
    const int oneLine = field->sizeHint().height();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("second"));
    EXPECT_GT(field->sizeHint().height(), oneLine); // grows with its lines
    other->setFocus();
    EXPECT_EQ(commits, QStringList{QStringLiteral("xyz\nsecond")});
    // Nothing is typed this time: losing the focus commits even an unchanged text.
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(commits.size(), 2);
}

TEST(QYLabel, NeverTakesAClick)
{
    QYLabel label(QStringLiteral("text"));
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
    label.setStringValue(std::nullopt);
    EXPECT_EQ(label.text(), QString());
    // Two property names reach the same switch: `raised` turns it off here, and `shadow` turns it
    // on below.
    label.setProperty("raised", false);
    EXPECT_FALSE(label.isRaised());
    label.setProperty("shadow", true);
    EXPECT_TRUE(label.isRaised());
}

TEST(QYMenu, TranslatesItselfWhenItsKeySaysSo)
{
    Localization::installTable({{QStringLiteral("Export"), QStringLiteral("Exportieren")}});
    QYMenu plain;
    plain.addAction(QStringLiteral("Export"));
    plain.awakeFromNib();
    EXPECT_EQ(plain.actions()[0]->text(), QStringLiteral("Export"));

    QYMenu keyed;
    keyed.addAction(QStringLiteral("Export"));
    // Setting a prefix also turns the localize flag on. The table has Export but no menu.Export,
    // so the title must be found by its own text although a prefix is set.
    keyed.setProperty("prefix", QStringLiteral("menu."));
    EXPECT_TRUE(keyed.localizeFlag());
    EXPECT_EQ(keyed.localizePrefix(), QStringLiteral("menu."));
    keyed.awakeFromNib();
    EXPECT_EQ(keyed.actions()[0]->text(), QStringLiteral("Exportieren"));
    Localization::installTable({});
}

TEST(QYOptionalDimmedTextField, TextColourByRowAndEditing)
{
    const QPalette palette = QApplication::palette();
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
    struct Case
    {
        // Editing outranks the row's state, and a selected row outranks dimming. So dimmed and
        // emphasized together give the highlighted text colour, but with editing added the normal
        // text colour returns; the disabled colour is left for a dimmed row that is neither
        // selected nor edited.
        bool dimmed, emphasized, editing;
        QColor colour;
    } cases[] = {
        {false, false, false, text},    {true, false, false, disabled}, {true, true, false, selected},
        {false, true, false, selected}, {true, true, true, text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QYOptionalDimmedTextField::textColor(palette, c.dimmed, c.emphasized, c.editing), c.colour)
            << c.dimmed << c.emphasized << c.editing;
}

TEST(QYImageView, TintedOnlyOnSelectedRows)
{
    QPixmap icon(8, 8);
    icon.fill(Qt::black);
    QYImageView loose;
    loose.setImage(icon);
    loose.setBackgroundStyle(QYImageView::Emphasized);
    EXPECT_EQ(loose.shownImage().cacheKey(), icon.cacheKey()); // outside a list: as it is
    EXPECT_FALSE(loose.acceptDrops());

    QTableView table;
    // The viewport as parent is what puts this view inside a list; the same background style left
    // the loose one untinted.
    auto* inRow = new QYImageView(table.viewport());
    inRow->setImage(icon);
    EXPECT_EQ(inRow->shownImage().cacheKey(), icon.cacheKey());
    inRow->setBackgroundStyle(QYImageView::Emphasized);
    EXPECT_EQ(inRow->shownImage().toImage().pixelColor(4, 4), inRow->palette().color(QPalette::HighlightedText));
    inRow->setBackgroundStyle(QYImageView::Normal);
    // The style went back to normal first, so a changed cache key here comes from the drop target
    // alone.
    inRow->setDropTarget(true);
    EXPECT_NE(inRow->shownImage().cacheKey(), icon.cacheKey());
}

TEST(DynamicPlaceholder, NothingShowsNone)
{
    QLineEdit field;
    setDynamicPlaceholderString(&field, QStringLiteral("DE02 1203 0000"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("DE02 1203 0000"));
    setDynamicPlaceholderString(&field, std::nullopt);
    EXPECT_EQ(field.placeholderText(), QString());
}

TEST(QYTextView, TabMovesTheFocus)
{
    FieldWindow<QYTextView> w;
    w.field->setTag(7);
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    QTest::keyClick(w.other, Qt::Key_Backtab);
    EXPECT_TRUE(w.field->hasFocus());
    // The Tab key moved the focus and left no tab character in the text.
    EXPECT_EQ(w.field->toPlainText(), QString());
    EXPECT_EQ(w.field->tag(), 7);
}

TEST(QYTextFieldCell, EditorsShowTheRowThrough)
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Acme")));
    QTreeView view;
    QYTextFieldCell cell;
    view.setModel(&model);
    view.setItemDelegate(&cell);
    // The caller owns the editor. Declared after the view, it is destroyed first and takes itself
    // out of the viewport, so nothing deletes it twice.
    std::unique_ptr<QWidget> editor(cell.createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 0)));
    auto* field = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);
    EXPECT_FALSE(field->autoFillBackground());
    // A view does not own its delegate, and `cell` is destroyed before `view`, so the view lets go
    // of it first.
    view.setItemDelegate(nullptr);
}
