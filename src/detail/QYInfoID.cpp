#include "detail/QYInfoID.h"

#include "foundation/Localization.h"
#include "model/DocumentSchema.h"

#include <QLabel>
#include <QVBoxLayout>

void QYInfoID::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("ID")));
    m_label = new QLabel(view);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
}

void QYInfoID::documentChanged()
{
    m_label->setText(document() ? document()->uid() : QString());
}
