#include "kit/QYPopUpButton.h"
#include "kit/QYTextField.h"
#include "kit/QYTextView.h"

#include "foundation/Localization.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

TEST(QYPopUpButton, ThreeHyphensBecomeSeparators)
{
    QYPopUpButton popUp;
    popUp.addItems({QStringLiteral("A"), QStringLiteral("---"), QStringLiteral("B"), QStringLiteral("--"),
                    QStringLiteral(" ---")});
    const auto isSeparator = [&](int i) {
        return popUp.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
    };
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

class Recorder : public QYTextFieldDelegate
{
public:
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
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

TEST(QYTextField, TellsItsDelegateAroundFocusChanges)
{
    FieldWindow<QYTextField> w;
    Recorder recorder;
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

TEST(QYTextView, TabMovesTheFocus)
{
    FieldWindow<QYTextView> w;
    w.field->setTag(7);
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    QTest::keyClick(w.other, Qt::Key_Backtab);
    EXPECT_TRUE(w.field->hasFocus());
    EXPECT_EQ(w.field->toPlainText(), QString());
    EXPECT_EQ(w.field->tag(), 7);
}
