#include "window/ImportQuestionDialogs.h"

#include "foundation/Localization.h"
#include "foundation/ShownText.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The table's text of `key`, or the English one while no table has it.
QString text(const char* key, const char* english)
{
    return Localization::lookup(QString::fromLatin1(key)).value_or(QString::fromUtf8(english));
}

// The values are outside text (folder paths): cut to what a dialog shows.
QString filled(const QString& format, const QString& value)
{
    return QString(format).replace(QStringLiteral("%@"), ShownText::shortened(value));
}

// A modal alert whose first button is the safe answer: the default, and what Escape gives.
// True when the second button ended it.
bool askWithSecond(QMessageBox& box, const QString& first, const QString& second)
{
    QPushButton* safe = box.addButton(first, QMessageBox::RejectRole);
    QPushButton* other = box.addButton(second, QMessageBox::AcceptRole);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    return box.clickedButton() == other;
}

} // namespace

QWidget* ImportQuestionDialogs::parentWidget() const
{
    if (m_parent)
        return m_parent;
    return QApplication::activeWindow();
}

bool ImportQuestionDialogs::askImportDuplicate()
{
    QMessageBox box(parentWidget());
    box.setIcon(QMessageBox::Warning);
    box.setText(text("duplicate.title", "This file is already in the library"));
    box.setInformativeText(text("duplicate.message", "Do you want to import it once more as a document of its own?"));
    return askWithSecond(box, text("duplicate.buttonNo", "Skip"), text("duplicate.buttonYes", "Import Again"));
}

ImportQuestions::TrackFolderAnswer ImportQuestionDialogs::askTrackFolder(const QString& folderPath, bool& neverAskAgain)
{
    QMessageBox box(parentWidget());
    box.setIcon(QMessageBox::Question);
    box.setText(lc(QStringLiteral("Add tracked folder")));
    box.setInformativeText(filled(
        lc(QStringLiteral("Would you like to automatically import receipts that are added to this folder?\n\n%@")),
        folderPath));
    auto* never = new QCheckBox(lc(QStringLiteral("Never ask again")));
    box.setCheckBox(never);
    QPushButton* add = box.addButton(lc(QStringLiteral("Add Tracker")), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(lc(QStringLiteral("Skip")), QMessageBox::RejectRole);
    box.setDefaultButton(add);
    box.setEscapeButton(skip);
    box.exec();
    neverAskAgain = never->isChecked();
    return box.clickedButton() == add ? TrackFolderAnswer::addTracker : TrackFolderAnswer::no;
}

bool ImportQuestionDialogs::confirmObservedFolder(const QString& folderPath)
{
    QMessageBox box(parentWidget());
    box.setIcon(QMessageBox::Question);
    box.setText(text("source.confirm.title", "A tracked folder came with this library"));
    box.setInformativeText(filled(text("source.confirm.message",
                                       "Another computer of this library tracks the folder %@. Import the receipts "
                                       "added to it on this computer too?"),
                                  folderPath));
    return askWithSecond(box, text("source.confirm.skip", "Not Here"), text("source.confirm.track", "Track Here"));
}

ImportQuestions::MissingFolderAnswer ImportQuestionDialogs::askMissingFolder(const QString& folderPath)
{
    QMessageBox box(parentWidget());
    box.setIcon(QMessageBox::Warning);
    box.setText(text("source.error.folder_not_found.title", "Tracked folder not found"));
    box.setInformativeText(filled(text("source.error.folder_not_found.message",
                                       "The folder %@ cannot be found. Keep the tracker for when it is back, or "
                                       "remove it?"),
                                  folderPath));
    const bool remove =
        askWithSecond(box, text("source.continue", "Keep Tracker"), text("source.remove_tracker", "Remove Tracker"));
    return remove ? MissingFolderAnswer::removeTracker : MissingFolderAnswer::keep;
}

void ImportQuestionDialogs::showImportErrors(const QString& title, const QStringList& messages)
{
    showList(QMessageBox::Warning, title, messages);
}

void ImportQuestionDialogs::showImportNotices(const QString& title, const QStringList& messages)
{
    showList(QMessageBox::Information, title, messages);
}

void ImportQuestionDialogs::showList(QMessageBox::Icon icon, const QString& title, const QStringList& messages)
{
    QMessageBox box(parentWidget());
    box.setIcon(icon);
    box.setText(ShownText::shortened(title));
    QStringList shown;
    for (const QString& message : messages)
        shown.append(ShownText::shortened(message));
    box.setInformativeText(shown.join(QLatin1Char('\n')));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
