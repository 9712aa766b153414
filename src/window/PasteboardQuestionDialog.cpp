#include "window/PasteboardQuestionDialog.h"

#include "foundation/Localization.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

bool PasteboardQuestionDialog::askReplaceDocuments(int count)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    lcCount(QStringLiteral("%n of the documents you are adding are already in this library."), count),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(
        lc(QStringLiteral("Replace them with the added records, or keep the documents as they are?")));
    QPushButton* replace = box.addButton(lc(QStringLiteral("Replace")), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(lc(QStringLiteral("Keep")), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == replace;
}
