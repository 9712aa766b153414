#include "detail/QYInfoDebug.h"

#include "detail/DebugForm.h"
#include "foundation/Localization.h"
#include "model/DocumentSchema.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

void QYInfoDebug::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Debug")));
    m_text = new QPlainTextEdit(view);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMinimumHeight(240);
    layout->addWidget(m_text);
}

QString QYInfoDebug::info() const
{
    return DebugForm::text(document());
}

void QYInfoDebug::documentChanged()
{
    refresh();
    observe(DebugForm::observedKeys(), [this] { refresh(); });
}

void QYInfoDebug::refresh()
{
    m_text->setPlainText(info());
}
