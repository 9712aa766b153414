#include "detail/QYInfoInOutDoc.h"

#include "detail/DocumentKind.h"
#include "detail/KindColors.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kKeys[] = {"inout.debit", "inout.credit", "inout.document"};
// Shown while the string table has no entry for a key.
const char* const kFallbacks[] = {"Debit", "Credit", "Document"};

QString segmentText(int index)
{
    const QString texts[] = {lc(QStringLiteral("inout.debit")), lc(QStringLiteral("inout.credit")),
                             lc(QStringLiteral("inout.document"))};
    return texts[index] == QLatin1String(kKeys[index]) ? QString::fromLatin1(kFallbacks[index]) : texts[index];
}

// The segment's symbol in its colour: a triangle down (debit), up (credit), a page (document).
QIcon symbol(int index, const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath path;
    if (index == 0) {
        path.moveTo(6, 9);
        path.lineTo(26, 9);
        path.lineTo(16, 25);
    } else if (index == 1) {
        path.moveTo(6, 23);
        path.lineTo(26, 23);
        path.lineTo(16, 7);
    } else {
        path.moveTo(8, 4);
        path.lineTo(19, 4);
        path.lineTo(25, 10);
        path.lineTo(25, 28);
        path.lineTo(8, 28);
    }
    path.closeSubpath();
    p.drawPath(path);
    return QIcon(pixmap);
}

} // namespace

void QYInfoInOutDoc::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, {});
    m_segmented = new QWidget(view);
    m_segmented->setObjectName(QStringLiteral("QYInfoInOutDocSegmented"));
    auto* row = new QHBoxLayout(m_segmented);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    const QColor colors[] = {KindColors::tabrinoDebitColor(), KindColors::tabrinoCreditColor(),
                             view->palette().color(QPalette::Highlight)};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(m_segmented);
        const QString text = segmentText(i);
        button->setCheckable(true);
        button->setToolTip(text);
        button->setText(text);
        button->setAccessibleName(text);
        button->setIcon(symbol(i, colors[i]));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_group->addButton(button, i);
        row->addWidget(button);
    }
    // The segments take their width from the pane (layoutSegments); their fixed widths must not
    // become the pane's minimum width in turn, or the pane could never be narrowed again.
    m_segmented->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(m_segmented, 0, Qt::AlignHCenter);
    connect(m_group, &QButtonGroup::idClicked, this, &QYInfoInOutDoc::setSegmentValue);
    view->installEventFilter(this);
    layoutSegments(view->width());
}

void QYInfoInOutDoc::documentChanged()
{
    showKind();
    observe({attr::doctype, attr::credit}, [this] { showKind(); });
}

int QYInfoInOutDoc::segmentValue() const
{
    return DocumentKind::segmentValue(document());
}

void QYInfoInOutDoc::setSegmentValue(int value)
{
    if (!document())
        return;
    DocumentKind::setSegmentValue(document(), value);
    saveEdit();
    showKind();
}

QString QYInfoInOutDoc::segmentTitle() const
{
    return segmentText(DocumentKind::segmentValue(document()));
}

QToolButton* QYInfoInOutDoc::segment(int index) const
{
    return m_group ? qobject_cast<QToolButton*>(m_group->button(index)) : nullptr;
}

void QYInfoInOutDoc::showKind()
{
    if (QAbstractButton* button = m_group->button(segmentValue()))
        button->setChecked(true);
    // The chosen kind stands out in the colours of a selection, as the window's palette has them.
    for (QAbstractButton* button : m_group->buttons()) {
        if (!button->isChecked()) {
            button->setPalette(QPalette());
            continue;
        }
        QPalette palette = m_segmented->palette();
        palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
        button->setPalette(palette);
    }
}

bool QYInfoInOutDoc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == view())
        layoutSegments(view()->width());
    if (event->type() == QEvent::PaletteChange && watched == view())
        showKind();
    return PropertyPane::eventFilter(watched, event);
}

void QYInfoInOutDoc::layoutSegments(int paneWidth)
{
    const int width = DocumentKind::segmentWidth(paneWidth);
    if (width <= 0)
        return;
    for (QAbstractButton* button : m_group->buttons())
        button->setFixedWidth(width);
}
