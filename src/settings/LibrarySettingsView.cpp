#include "settings/LibrarySettingsView.h"

#include "settings/FeaturesSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/ObservedFoldersSettingsView.h"
#include "settings/PropertiesSettingsView.h"
#include "settings/ReferenceFoldersSettingsView.h"
#include "settings/SepaSettingsView.h"
#include "settings/TemplatesSettingsView.h"

#include "library/QYTabrinoLibrary.h"

#include "model/SettingsSchema.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A section on a rounded card of the base colour, as the desktop's settings pages show groups;
// painted, so that it follows the palette (light or dark) whenever it changes.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.15f);
        painter.setPen(QPen(edge, 1));
        // Between the window and the fields, so that the fields stand out on light and dark alike.
        const QColor window = palette().color(QPalette::Window);
        const QColor base = palette().color(QPalette::Base);
        painter.setBrush(QColor((window.red() + base.red()) / 2, (window.green() + base.green()) / 2,
                                (window.blue() + base.blue()) / 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QWidget* makeCard(QWidget* content, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("settingsCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

} // namespace

const QStringList& LibrarySettingsView::sectionNames()
{
    static const QStringList names{QStringLiteral("general"),         QStringLiteral("features"),
                                   QStringLiteral("reference"),       QStringLiteral("properties"),
                                   QStringLiteral("observedFolders"), QStringLiteral("banking"),
                                   QStringLiteral("templates")};
    return names;
}

QString LibrarySettingsView::headerKey(const QString& section)
{
    static const QHash<QString, QString> keys{{QStringLiteral("general"), QStringLiteral("s.general")},
                                              {QStringLiteral("features"), QStringLiteral("s.featureSection")},
                                              {QStringLiteral("reference"), QStringLiteral("s.referenceSection")},
                                              {QStringLiteral("properties"), QStringLiteral("s.props")},
                                              {QStringLiteral("observedFolders"), QStringLiteral("s.observedFolders")},
                                              {QStringLiteral("banking"), QStringLiteral("s.banking")},
                                              {QStringLiteral("templates"), QStringLiteral("Templates")}};
    return keys.value(section);
}

LibrarySettingsView::LibrarySettingsView(const std::shared_ptr<QYTabrinoLibrary>& library,
                                         std::weak_ptr<QYSources> sources, QWidget* parent)
    : QWidget(parent), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("librarySettings"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* canvas = new QWidget;
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(24, 24, 24, 32);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(600);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);

    auto* title = new QLabel(lc(QStringLiteral("s.library.title")), column);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.8);
    large.setWeight(QFont::DemiBold);
    title->setFont(large);
    title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    content->addWidget(title);
    content->addSpacing(12);

    if (!library || !library->moc()) {
        MuraLogger::error(QStringLiteral("Assertion failed: Library must have a moc"));
    } else {
        if (SettingsSchema* settings = SettingsSchema::zqSingleton(library->moc().get()))
            MuraLogger::info(QStringLiteral("LibrarySettingsView: ") + settings->description());
        for (const QString& name : sectionNames()) {
            SettingsSection* section = nullptr;
            if (name == u"general")
                section = new GeneralSettingsView(library);
            else if (name == u"features")
                section = new FeaturesSettingsView(library);
            else if (name == u"reference")
                section = new ReferenceFoldersSettingsView(library);
            else if (name == u"properties")
                section = new PropertiesSettingsView(library);
            else if (name == u"observedFolders")
                section = new ObservedFoldersSettingsView(library, sources);
            else if (name == u"banking")
                section = new SepaSettingsView(library);
            else
                section = new TemplatesSettingsView(library);
            section->setObjectName(name);
            auto* header = new QLabel(lc(headerKey(name)), column);
            QFont bold = header->font();
            bold.setWeight(QFont::Bold);
            header->setFont(bold);
            header->setContentsMargins(4, 10, 0, 2);
            content->addWidget(header);
            content->addWidget(makeCard(section, column));
            m_sections.insert(name, section);
            m_headers.insert(name, header);
            m_order.append(name);
        }
    }
    content->addStretch(1);
    m_scroll->setWidget(canvas);
}

LibrarySettingsView::~LibrarySettingsView() = default;

QStringList LibrarySettingsView::shownSections() const
{
    return m_order;
}

void LibrarySettingsView::showSection(const QString& name)
{
    QWidget* header = m_headers.value(name);
    SettingsSection* section = m_sections.value(name);
    if (!header || !section)
        return;
    // The header at the top of the visible area once the layout has placed it.
    m_scroll->widget()->adjustSize();
    const QPoint top = header->mapTo(m_scroll->widget(), QPoint(0, 0));
    m_scroll->verticalScrollBar()->setValue(top.y());
    if (auto* field = section->findChild<QLineEdit*>())
        field->setFocus(Qt::OtherFocusReason);
}
