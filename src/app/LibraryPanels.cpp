#include "app/LibraryPanels.h"

#include "app/AppIdentity.h"
#include "app/NewLibraryForm.h"
#include "app/OutsideRequests.h"

#include "foundation/AppInfo.h"
#include "foundation/ErrorAlert.h"
#include "foundation/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

QString startFolder()
{
    return QStandardPaths::writableLocation(zqIsDebug() ? QStandardPaths::DownloadLocation
                                                        : QStandardPaths::DocumentsLocation);
}

void localizeDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::LookIn, lc(QStringLiteral("panel.lookIn")));
    dialog.setLabelText(QFileDialog::FileName, lc(QStringLiteral("panel.fileName")));
    dialog.setLabelText(QFileDialog::FileType, lc(QStringLiteral("panel.fileType")));
    dialog.setLabelText(QFileDialog::Reject, lc(QStringLiteral("Cancel")));
}

} // namespace

std::optional<LibraryPanels::NewLibraryChoice> LibraryPanels::runNewLibraryPanel(QWidget* parent,
                                                                                 const QString& givenPlace)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(lc(QStringLiteral("new.panelTitle")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* place = new QFormLayout;
    const QFileInfo given(givenPlace);
    auto* name =
        new QLineEdit(givenPlace.isEmpty() ? lc(QStringLiteral("new.defaultName")) : given.fileName(), &dialog);
    name->setObjectName(QStringLiteral("libraryName"));
    place->addRow(lc(QStringLiteral("new.nameLabel")), name);
    auto* folderRow = new QHBoxLayout;
    auto* folder = new QLineEdit(givenPlace.isEmpty() ? startFolder() : given.absolutePath(), &dialog);
    auto* choose = new QPushButton(lc(QStringLiteral("new.chooseFolder")), &dialog);
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(choose);
    place->addRow(lc(QStringLiteral("new.whereLabel")), folderRow);
    layout->addLayout(place);
    auto* form = new NewLibraryForm(&dialog);
    layout->addWidget(form);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(lc(QStringLiteral("new.create")), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(lc(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
        QFileDialog picker(&dialog, lc(QStringLiteral("new.chooseFolder")), folder->text());
        picker.setFileMode(QFileDialog::Directory);
        picker.setOption(QFileDialog::ShowDirsOnly, true);
        localizeDialog(picker);
        picker.setLabelText(QFileDialog::Accept, lc(QStringLiteral("panel.choose")));
        if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
            folder->setText(picker.selectedFiles().first());
    });
    while (dialog.exec() == QDialog::Accepted) {
        QString base = name->text().trimmed();
        if (base.isEmpty() || base.contains(QLatin1Char('/')))
            continue;
        if (!base.endsWith(QLatin1Char('.') + AppIdentity::kLibraryExtension))
            base += QLatin1Char('.') + AppIdentity::kLibraryExtension;
        const QString path = QDir(folder->text()).filePath(base);
        if (QFileInfo::exists(path)) {
            const auto answer =
                QMessageBox::question(&dialog, lc(QStringLiteral("new.panelTitle")),
                                      lc(QStringLiteral("new.replaceQuestion")).replace(QStringLiteral("%@"), base));
            if (answer != QMessageBox::Yes)
                continue;
        }
        return NewLibraryChoice{path, form->model().state()};
    }
    return std::nullopt;
}

std::optional<QString> LibraryPanels::runOpenPanel(QWidget* parent)
{
    QFileDialog dialog(parent, lc(QStringLiteral("open.panelTitle")),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    localizeDialog(dialog);
    dialog.setLabelText(QFileDialog::Accept, lc(QStringLiteral("panel.open")));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().first();
        if (OutsideRequests::isLibraryPackage(path))
            return path;
        zqShowErrorAlert(lc(QStringLiteral("open.notALibrary")));
    }
    return std::nullopt;
}

std::optional<QString> LibraryPanels::runGrandTotalPanel(QWidget* parent)
{
    QFileDialog dialog(parent, lc(QStringLiteral("import.grandTotalPanel")), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({lc(QStringLiteral("import.filterGrandTotal")) + QStringLiteral(" (*.")
                               + AppIdentity::kImportFileExtension + QStringLiteral(" *.plist)"),
                           lc(QStringLiteral("import.filterAll")) + QStringLiteral(" (*)")});
    localizeDialog(dialog);
    dialog.setLabelText(QFileDialog::Accept, lc(QStringLiteral("Import")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

QStringList LibraryPanels::runImportPanel(QWidget* parent)
{
    QFileDialog dialog(parent, lc(QStringLiteral("Import")), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(
        {lc(QStringLiteral("import.filterDocuments"))
             + QStringLiteral(" (*.pdf *.png *.jpg *.jpeg *.tiff *.heic *.html *.htm *.xml *.eml *.emlx)"),
         lc(QStringLiteral("import.filterAll")) + QStringLiteral(" (*)")});
    localizeDialog(dialog);
    dialog.setLabelText(QFileDialog::Accept, lc(QStringLiteral("Import")));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QStringList LibraryPanels::runImportFolderPanel(QWidget* parent)
{
    // A dialog of its own: a file dialog picks either files or folders, and in its files mode a
    // chosen folder is opened instead of taken.
    QFileDialog dialog(parent, lc(QStringLiteral("import.folderPanelTitle")), QDir::homePath());
    dialog.setObjectName(QStringLiteral("importFolderPanel"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    localizeDialog(dialog);
    dialog.setLabelText(QFileDialog::Accept, lc(QStringLiteral("Import")));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QUrl> LibraryPanels::webAddressToImport(const QString& text)
{
    QString address = text.trimmed();
    if (address.isEmpty() || address.contains(QLatin1Char(' ')))
        return std::nullopt;
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> LibraryPanels::runWebAddressPanel(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("webAddressPanel"));
    dialog.setWindowTitle(lc(QStringLiteral("import.webAddressTitle")));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(lc(QStringLiteral("import.webAddressPrompt")), &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("webAddress"));
    field->setPlaceholderText(QStringLiteral("https://"));
    field->setMinimumWidth(380);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* import = buttons->addButton(lc(QStringLiteral("Import")), QDialogButtonBox::AcceptRole);
    import->setDefault(true);
    import->setEnabled(false);
    buttons->addButton(lc(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(field, &QLineEdit::textChanged, import,
                     [import](const QString& text) { import->setEnabled(webAddressToImport(text).has_value()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (webAddressToImport(field->text()))
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return webAddressToImport(field->text());
}
