#include "settings/QYSettingsTrackedFolders.h"

#include "import/folders/QYSources.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "model/SourceSchema.h"
#include "sync/SyncDeviceId.h"

#include "kit/NamedImage.h"

#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kUidRole = Qt::UserRole + 1;

} // namespace

QYSettingsTrackedFolders::QYSettingsTrackedFolders(const std::shared_ptr<QYTabrinoLibrary>& library,
                                                   std::weak_ptr<QYSources> sources, QWidget* parent)
    : QWidget(parent), m_library(library), m_sources(std::move(sources)), m_list(new QListWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(lc(QStringLiteral("s.observedFolders")));
    column->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(lc(QStringLiteral("s.observedFoldersAdd")), this);
    // The kit's look-up finds the icon theme also without a desktop's: a button that took a null
    // icon first kept the size of its text alone once the theme came, and showed it cut.
    add->setIcon(namedImage(QStringLiteral("list-add")));
    m_remove = new QPushButton(lc(QStringLiteral("s.observedFoldersRemove")), this);
    m_remove->setIcon(namedImage(QStringLiteral("list-remove")));
    m_remove->setEnabled(false);
    auto* help = new QPushButton(lc(QStringLiteral("s.observedFoldersHelp")), this);
    help->setIcon(namedImage(QStringLiteral("help-browser")));
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(help);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { doAddSource(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { doRemoveSource(); });
    connect(help, &QPushButton::clicked, this, [this] { doOpenHelp(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openFolder(m_list->row(item)); });
    reload();
}

QYSettingsTrackedFolders::~QYSettingsTrackedFolders()
{
    if (m_observer)
        NotificationCenter::defaultCenter().removeObserver(m_observer);
}

void QYSettingsTrackedFolders::reload()
{
    m_list->clear();
    const auto library = m_library.lock();
    if (!library || !library->moc())
        return;
    for (SourceSchema* source : SourceSchema::zqAllActiveWithMoc(library->moc().get())) {
        const QString subTitle = source->subTitle();
        auto* item = new QListWidgetItem(namedImage(source->image().value_or(QStringLiteral("Folder"))),
                                         source->title() + QStringLiteral("\n") + subTitle, m_list);
        item->setData(kUidRole, source->uid());
        item->setToolTip(source->folderURL().toLocalFile());
    }
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
}

QStringList QYSettingsTrackedFolders::listedUids() const
{
    QStringList uids;
    for (int row = 0; row < m_list->count(); ++row)
        uids << m_list->item(row)->data(kUidRole).toString();
    return uids;
}

void QYSettingsTrackedFolders::doAddSource()
{
    const QString path = m_choose
                             ? m_choose(window())
                             : QFileDialog::getExistingDirectory(window(), lc(QStringLiteral("s.observedFoldersAdd")));
    if (!path.isEmpty())
        addFolder(path);
}

void QYSettingsTrackedFolders::addFolder(const QString& path)
{
    if (const auto sources = m_sources.lock())
        sources->addTrackedFolder(path);
    else
        MuraLogger::warning(QStringLiteral("#source no observed-folder manager for the settings"));
    reload();
}

void QYSettingsTrackedFolders::doRemoveSource()
{
    const auto library = m_library.lock();
    if (!library || !library->moc())
        return;
    bool removed = false;
    for (QListWidgetItem* item : m_list->selectedItems()) {
        if (auto* source =
                BaseSchema::zqGetRecord<SourceSchema>(library->moc().get(), item->data(kUidRole).toString())) {
            source->setZqIsDeleted(true);
            removed = true;
        }
    }
    if (!removed)
        return;
    if (!library->moc()->zqSaveAndHandleError())
        MuraLogger::warning(QStringLiteral("#source the removed folders could not be saved"));
    if (const auto sources = m_sources.lock())
        sources->updateFileObservers();
    reload();
}

void QYSettingsTrackedFolders::doOpenHelp()
{
    QDesktopServices::openUrl(QUrl(lc(QStringLiteral("s.observedFoldersHelpURL"))));
}

void QYSettingsTrackedFolders::openFolder(int row)
{
    const QListWidgetItem* item = m_list->item(row);
    const auto library = m_library.lock();
    if (!item || !library || !library->moc())
        return;
    const auto* source = BaseSchema::zqGetRecord<SourceSchema>(library->moc().get(), item->data(kUidRole).toString());
    const QUrl folder = source ? source->folderURL() : QUrl();
    if (!folder.isEmpty() && QDir(folder.toLocalFile()).exists())
        QDesktopServices::openUrl(folder);
}

void QYSettingsTrackedFolders::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
    if (m_observer)
        return;
    QPointer<QYSettingsTrackedFolders> self(this);
    m_observer = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_willUpdateWatchedFoldersList, nullptr,
                                                                 [self](const Notification&) {
                                                                     zqRunOnMainAsync([self] {
                                                                         if (self)
                                                                             self->reload();
                                                                     });
                                                                 });
}

void QYSettingsTrackedFolders::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_observer)
        NotificationCenter::defaultCenter().removeObserver(std::exchange(m_observer, 0));
}
