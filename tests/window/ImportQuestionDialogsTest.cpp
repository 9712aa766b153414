// The import's questions as dialogs on the offscreen platform, answered as a user would: a
// button, Return or Escape.
#include "window/ImportQuestionDialogs.h"

#include "foundation/ShownText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// How the user ends the next dialog.
struct Answer
{
    QString button; // its text; empty: a key instead
    Qt::Key key = Qt::Key_unknown;
    bool tick = false; // tick the dialog's check box first
};

// What the dialog showed.
struct Shown
{
    QString text;
    QString informative;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next modal message box as soon as it is up and tells what it showed.
class Answerer
{
public:
    explicit Answerer(Answer answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tryAnswer(); });
        m_timer.start();
    }
    Shown shown;
    bool answered = false;

private:
    void tryAnswer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_timer.stop();
        answered = true;
        shown.text = box->text();
        shown.informative = box->informativeText();
        shown.icon = box->icon();
        // In the desktop's order of their roles, not the order they were added in.
        for (QAbstractButton* button : box->buttons())
            shown.buttons.append(button->text());
        shown.buttons.sort();
        if (box->defaultButton())
            shown.defaultButton = box->defaultButton()->text();
        if (m_answer.tick && box->checkBox())
            box->checkBox()->setChecked(true);
        if (!m_answer.button.isEmpty()) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == m_answer.button) {
                    button->click();
                    return;
                }
            ADD_FAILURE() << "no button " << m_answer.button.toStdString();
            box->reject();
            return;
        }
        QKeyEvent press(QEvent::KeyPress, m_answer.key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }

    Answer m_answer;
    QTimer m_timer;
};

const Answer kEscape{{}, Qt::Key_Escape};
const Answer kReturn{{}, Qt::Key_Return};

Answer click(const char* button, bool tick = false)
{
    return {QString::fromUtf8(button), Qt::Key_unknown, tick};
}

} // namespace

TEST(ImportQuestionDialogs, DuplicateIsImportedAgainOnlyOnTheSecondButton)
{
    ImportQuestionDialogs dialogs;
    const struct
    {
        Answer answer;
        bool importAgain;
    } cases[] = {{click("Import Again"), true}, {click("Skip"), false}, {kEscape, false}, {kReturn, false}};
    for (const auto& c : cases) {
        Answerer answerer(c.answer);
        EXPECT_EQ(dialogs.askImportDuplicate(), c.importAgain) << c.answer.button.toStdString() << c.answer.key;
        ASSERT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.shown.buttons, (QStringList{QStringLiteral("Import Again"), QStringLiteral("Skip")}));
        EXPECT_EQ(answerer.shown.defaultButton, QStringLiteral("Skip"));
    }
}

TEST(ImportQuestionDialogs, TrackFolderOfferWithItsNeverAskAgainBox)
{
    ImportQuestionDialogs dialogs;
    const QString folder = QStringLiteral("/home/a/Scans");
    const struct
    {
        Answer answer;
        ImportQuestions::TrackFolderAnswer expected;
        bool never;
    } cases[] = {
        {click("Add Tracker"), ImportQuestions::TrackFolderAnswer::addTracker, false},
        {click("Skip", true), ImportQuestions::TrackFolderAnswer::no, true},
        {kReturn, ImportQuestions::TrackFolderAnswer::addTracker, false},
        {kEscape, ImportQuestions::TrackFolderAnswer::no, false},
    };
    for (const auto& c : cases) {
        Answerer answerer(c.answer);
        bool never = !c.never;
        EXPECT_EQ(dialogs.askTrackFolder(folder, never), c.expected) << c.answer.button.toStdString();
        EXPECT_EQ(never, c.never);
        ASSERT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.shown.text, QStringLiteral("Add tracked folder"));
        EXPECT_TRUE(answerer.shown.informative.endsWith(QStringLiteral("\n\n") + folder));
        EXPECT_EQ(answerer.shown.buttons, (QStringList{QStringLiteral("Add Tracker"), QStringLiteral("Skip")}));
    }
}

TEST(ImportQuestionDialogs, ArrivedFolderAndMissingFolderDefaultToLeavingThingsAsTheyAre)
{
    ImportQuestionDialogs dialogs;
    const QString folder = QStringLiteral("/home/a/Scans");
    const struct
    {
        Answer answer;
        bool confirmed;
    } confirmations[] = {{click("Track Here"), true}, {click("Not Here"), false}, {kEscape, false}, {kReturn, false}};
    for (const auto& c : confirmations) {
        Answerer answerer(c.answer);
        EXPECT_EQ(dialogs.confirmObservedFolder(folder), c.confirmed) << c.answer.button.toStdString();
        ASSERT_TRUE(answerer.answered);
        EXPECT_TRUE(answerer.shown.informative.contains(folder));
    }
    using Missing = ImportQuestions::MissingFolderAnswer;
    const struct
    {
        Answer answer;
        Missing expected;
    } missing[] = {{click("Remove Tracker"), Missing::removeTracker},
                   {click("Keep Tracker"), Missing::keep},
                   {kEscape, Missing::keep},
                   {kReturn, Missing::keep}};
    for (const auto& c : missing) {
        Answerer answerer(c.answer);
        EXPECT_EQ(dialogs.askMissingFolder(folder), c.expected) << c.answer.button.toStdString();
        ASSERT_TRUE(answerer.answered);
        EXPECT_EQ(answerer.shown.text, QStringLiteral("Tracked folder not found"));
        EXPECT_TRUE(answerer.shown.informative.contains(folder));
        EXPECT_EQ(answerer.shown.buttons,
                  (QStringList{QStringLiteral("Keep Tracker"), QStringLiteral("Remove Tracker")}));
    }
}

TEST(ImportQuestionDialogs, ErrorAlertListsTheFailedItems)
{
    ImportQuestionDialogs dialogs;
    Answerer answerer(kReturn);
    dialogs.showImportErrors(QStringLiteral("2 entries failed to import."),
                             {QStringLiteral("a.pdf: File has no content"), QStringLiteral("b.txt: Unsupported")});
    ASSERT_TRUE(answerer.answered);
    EXPECT_EQ(answerer.shown.text, QStringLiteral("2 entries failed to import."));
    EXPECT_EQ(answerer.shown.informative, QStringLiteral("a.pdf: File has no content\nb.txt: Unsupported"));
    EXPECT_EQ(answerer.shown.buttons.size(), 1);
    EXPECT_EQ(answerer.shown.icon, QMessageBox::Warning);
}

// What a batch did as asked (records that updated documents) is information, not a failure.
TEST(ImportQuestionDialogs, NoticesAreInformationAndListTheirItems)
{
    ImportQuestionDialogs dialogs;
    Answerer answerer(kReturn);
    dialogs.showImportNotices(QStringLiteral("2 records were for documents already in the library."),
                              {QStringLiteral("a: updated"), QStringLiteral("b: marked as a duplicate")});
    ASSERT_TRUE(answerer.answered);
    EXPECT_EQ(answerer.shown.icon, QMessageBox::Information);
    EXPECT_EQ(answerer.shown.informative, QStringLiteral("a: updated\nb: marked as a duplicate"));
    EXPECT_EQ(answerer.shown.buttons.size(), 1);
}

// A failed import of a message with a 50 MB subject: the dialog shows a line of it, at once.
TEST(ImportQuestionDialogs, ErrorAlertCutsOutsideTexts)
{
    ImportQuestionDialogs dialogs;
    Answerer answerer(kReturn);
    const QString subject(50 * 1024 * 1024, QLatin1Char('S'));
    dialogs.showImportErrors(QStringLiteral("1 entries failed to import."),
                             {subject + QStringLiteral(": Email has not been handled")});
    ASSERT_TRUE(answerer.answered);
    EXPECT_LE(answerer.shown.informative.size(), ShownText::kMaxLength);
    EXPECT_TRUE(answerer.shown.informative.startsWith(QStringLiteral("SSSS")));
    EXPECT_TRUE(answerer.shown.informative.endsWith(QChar(0x2026)));
}
