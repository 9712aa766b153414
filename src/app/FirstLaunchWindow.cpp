#include "app/FirstLaunchWindow.h"

#include "foundation/Localization.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

FirstLaunchWindow::FirstLaunchWindow(Handlers handlers) : m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("firstLaunchWindow"));
    setWindowTitle(lc(QStringLiteral("fle.title")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* title = new QLabel(lc(QStringLiteral("fle.welcome")), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* text = new QLabel(lc(QStringLiteral("fle.explanation")), this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);

    auto* create = new QPushButton(lc(QStringLiteral("fle.create")), this);
    create->setObjectName(QStringLiteral("createLibrary"));
    create->setDefault(true);
    auto* open = new QPushButton(lc(QStringLiteral("fle.open")), this);
    open->setObjectName(QStringLiteral("openLibrary"));
    layout->addWidget(create);
    layout->addWidget(open);
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_handlers.create)
            m_handlers.create();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_handlers.open)
            m_handlers.open();
    });

    m_recentLabel = new QLabel(lc(QStringLiteral("fle.recent")), this);
    layout->addWidget(m_recentLabel);
    m_recent = new QListWidget(this);
    m_recent->setAccessibleName(lc(QStringLiteral("fle.recent")));
    layout->addWidget(m_recent, 1);
    layout->addStretch();
    connect(m_recent, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (m_handlers.openRecent)
            m_handlers.openRecent(item->data(Qt::UserRole).toString());
    });
    resize(460, 520);
}

void FirstLaunchWindow::setRecentDocuments(const QStringList& paths)
{
    m_recent->clear();
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).completeBaseName(), m_recent);
        item->setToolTip(path);
        item->setData(Qt::UserRole, path);
    }
    m_recent->setVisible(!paths.isEmpty());
    m_recentLabel->setVisible(!paths.isEmpty());
    // Without recent libraries the window is as tall as its buttons need.
    resize(width(), paths.isEmpty() ? sizeHint().height() : 520);
}
