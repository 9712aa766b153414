#include "kit/QYTextView.h"

#include <QFontDatabase>

QYTextView::QYTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // An inset of 2 above and below, and the text a further 2 lower.
    document()->setDocumentMargin(0);
    setViewportMargins(0, 4, 0, 2);
}
