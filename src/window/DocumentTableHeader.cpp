#include "window/DocumentTableHeader.h"

#include "window/DocumentListModel.h"
#include "window/DocumentViewMode.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionHeader>

DocumentTableHeader::DocumentTableHeader(std::function<QString()> currency, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_currency(std::move(currency))
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The title stays: a table without it names nothing.
        for (int section = 1; model() && section < model()->columnCount(); ++section) {
            QAction* action = menu.addAction(sectionTitle(section));
            action->setCheckable(true);
            action->setChecked(!isSectionHidden(section));
            connect(action, &QAction::toggled, this, [this, section](bool on) { setSectionHidden(section, !on); });
        }
        menu.exec(mapToGlobal(at));
    });
}

QString DocumentTableHeader::sectionTitle(int logicalIndex) const
{
    if (logicalIndex == DocumentListModel::AmountColumn && m_currency && !m_currency().isEmpty())
        return DocumentViewMode::amountTitle(m_currency());
    return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
}

void DocumentTableHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    option->text = sectionTitle(logicalIndex);
}

QSize DocumentTableHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    QSize titled = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    // The sort arrow takes its room beside the title, as the base class gives it to the model's title.
    if (isSortIndicatorShown())
        titled.rwidth() += titled.height() + style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    size.setWidth(std::max(size.width(), titled.width()));
    return size;
}
