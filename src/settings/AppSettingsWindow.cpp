#include "settings/AppSettingsWindow.h"

#include "settings/DebugScreen.h"
#include "settings/GeneralScreen.h"
#include "settings/OcrScreen.h"
#include "settings/ZqDefaults.h"

#include "kit/NamedImage.h"

#include "foundation/Localization.h"
#include "foundation/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kGeometryKey = QStringLiteral("AppSettingsWindowGeometry");

struct PaneLook
{
    const char* titleKey;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
};

PaneLook lookOf(const QString& id)
{
    if (id == u"ocr")
        return {"g.ocr", "scanner", QStyle::SP_FileDialogContentsView};
    if (id == u"debug")
        return {"s.debug", "tools-report-bug", QStyle::SP_MessageBoxWarning};
    return {"g.general", "preferences-system", QStyle::SP_ComputerIcon};
}

} // namespace

QStringList AppSettingsWindow::makeSettingsPanes(bool debug)
{
    QStringList ids{QStringLiteral("general"), QStringLiteral("ocr")};
    if (debug)
        ids.append(QStringLiteral("debug"));
    return ids;
}

AppSettingsWindow::AppSettingsWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_options(std::move(options)),
      m_ids(makeSettingsPanes(m_options.debug)),
      m_toolBar(new QToolBar(this)),
      m_group(new QActionGroup(this)),
      m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("appSettings"));
    setWindowTitle(lc(QStringLiteral("g.settingsTitle")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    column->addWidget(m_toolBar);
    column->addWidget(m_stack, 1);

    const ZqDefaults defaults(store());
    for (const QString& id : std::as_const(m_ids)) {
        QWidget* content = nullptr;
        if (id == u"general")
            content = new GeneralScreen(defaults, m_options.checkForUpdates, m_options.helpPage);
        else if (id == u"ocr")
            content = new OcrScreen(defaults, m_options.languages);
        else
            content = new DebugScreen(defaults);
        content->setObjectName(id);
        m_stack->addWidget(content);
        const PaneLook look = lookOf(id);
        const QString title = lc(QString::fromLatin1(look.titleKey));
        QIcon icon = namedImage(QString::fromLatin1(look.themeIcon));
        if (icon.isNull())
            icon = style()->standardIcon(look.fallback);
        QAction* action = m_toolBar->addAction(icon, title);
        action->setCheckable(true);
        action->setData(id);
        action->setToolTip(title);
        m_group->addAction(action);
        connect(action, &QAction::triggered, this, [this, id] { selectPane(id); });
    }
    m_toolBar->setVisible(m_ids.size() > 1);
    selectPane(m_ids.first());
    adjustSize();
}

AppSettingsWindow::~AppSettingsWindow() = default;

void AppSettingsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window's least height knows nothing of wrapped hints: it follows the lines they need at
    // the width the window has, so that a narrower window grows taller instead of cutting them.
    const int needed = layout() ? layout()->totalHeightForWidth(event->size().width()) : -1;
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

UserDefaults& AppSettingsWindow::store() const
{
    return m_options.store ? *m_options.store : UserDefaults::standard();
}

QString AppSettingsWindow::selectedPane() const
{
    QWidget* current = m_stack->currentWidget();
    return current ? current->objectName() : QString();
}

QWidget* AppSettingsWindow::pane(const QString& identifier) const
{
    const qsizetype index = m_ids.indexOf(identifier);
    return index < 0 ? nullptr : m_stack->widget(int(index));
}

void AppSettingsWindow::selectPane(const QString& identifier)
{
    const qsizetype index = m_ids.indexOf(identifier);
    if (index < 0)
        return;
    m_stack->setCurrentIndex(int(index));
    for (QAction* action : m_group->actions())
        action->setChecked(action->data().toString() == identifier);
    setWindowTitle(lc(QString::fromLatin1(lookOf(identifier).titleKey)));
}

void AppSettingsWindow::showWindow()
{
    if (!m_placed) {
        m_placed = true;
        const QByteArray geometry = QByteArray::fromBase64(store().value(kGeometryKey).toByteArray());
        if (geometry.isEmpty() || !restoreGeometry(geometry)) {
            if (const QScreen* screen = QApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
}

void AppSettingsWindow::closeEvent(QCloseEvent* event)
{
    store().setValue(kGeometryKey, saveGeometry().toBase64());
    store().synchronize();
    hide();
    event->ignore();
}
