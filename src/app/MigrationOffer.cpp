#include "app/MigrationOffer.h"

#include "app/AppIdentity.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The panel in which the new library is named and placed: the old library's folder, its name
// without extension. Nothing when cancelled.
std::optional<QString> runTargetPanel(QWidget* parent, const QString& oldPackage)
{
    const QFileInfo old(oldPackage);
    QFileDialog dialog(parent, lc(QStringLiteral("Migrate old library?")), old.absolutePath());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true); // asked below, for files and folders alike
    dialog.setNameFilter(lc(QStringLiteral("Library")) + QStringLiteral(" (*.") + AppIdentity::kLibraryExtension
                         + u')');
    dialog.setDefaultSuffix(AppIdentity::kLibraryExtension);
    dialog.selectFile(old.completeBaseName() + u'.' + AppIdentity::kLibraryExtension);
    dialog.setLabelText(QFileDialog::Reject, lc(QStringLiteral("Cancel")));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = QDir::cleanPath(dialog.selectedFiles().first());
        if (const QString problem = migrationTargetProblem(oldPackage, path); !problem.isEmpty()) {
            zqShowErrorAlert(lc(problem));
            continue;
        }
        if (QFileInfo::exists(path)) {
            const auto answer = QMessageBox::question(
                &dialog, lc(QStringLiteral("Migrate old library?")),
                lc(QStringLiteral("new.replaceQuestion")).replace(QStringLiteral("%@"), QFileInfo(path).fileName()));
            if (answer != QMessageBox::Yes)
                continue;
        }
        return path;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<QMessageBox> MigrationOffer::makeQuestion(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(lc(QStringLiteral("Migrate old library?")));
    box->setInformativeText(lc(QStringLiteral(
        "Found an old library, do you want to migrate it?\nIf you choose to migrate, you will have to choose a new "
        "location for the library.\n\nBe aware that the process may take some time and UI may freeze for some "
        "seconds.")));
    QPushButton* migrate =
        box->addButton(lc(QStringLiteral("Migrate and choose new location")), QMessageBox::AcceptRole);
    box->addButton(lc(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(migrate);
    migrate->setObjectName(QStringLiteral("migrate"));
    return box;
}

Result<MigrationSummary, MigrationFailure> MigrationOffer::convert(const QString& oldPackage, const QString& newPackage)
{
    if (QFileInfo::exists(newPackage) && migrationTargetProblem(oldPackage, newPackage).isEmpty())
        (void)moveItemToTrash(newPackage); // nothing there, or it stays: the conversion then says why
    return OldLibraryMigration(oldPackage, newPackage).migrateLibraryToNG();
}

void MigrationOffer::askToMigrateOldLibrary(const QString& oldPackage, Opener open)
{
    QWidget* parent = QApplication::activeWindow();
    const auto question = makeQuestion(parent);
    question->exec();
    if (question->clickedButton() != question->defaultButton())
        return;
    const auto target = runTargetPanel(parent, oldPackage);
    if (!target)
        return;
    // The conversion reads the old store and writes the new package: store work.
    Executor::store().start([oldPackage, newPackage = *target, open = std::move(open)] {
        const auto converted = convert(oldPackage, newPackage);
        zqRunOnMainAsync([converted, newPackage, open] {
            if (converted)
                open(newPackage);
            else
                zqShowErrorAlert(lc(QStringLiteral("The old library could not be migrated.")) + QStringLiteral("\n\n")
                                 + converted.error().message);
        });
    });
}
