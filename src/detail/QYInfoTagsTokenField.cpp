#include "detail/QYInfoTagsTokenField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

#include <algorithm>

QYInfoTagsTokenField::QYInfoTagsTokenField(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &QYInfoTagsTokenField::takeCompletion);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        updateHeight();
        markTokens();
        if (!m_showing && hasFocus())
            updateCompletions();
    });
}

QStringList QYInfoTagsTokenField::tokens() const
{
    QStringList result;
    for (const QString& part : toPlainText().split(u','))
        if (const QString token = part.simplified(); !token.isEmpty() && !result.contains(token))
            result << token;
    return result;
}

void QYInfoTagsTokenField::setTokens(const QStringList& tokens)
{
    const QString shown = tokens.join(QStringLiteral(", "));
    if (toPlainText() == shown)
        return;
    m_showing = true;
    setPlainText(shown);
    m_showing = false;
}

void QYInfoTagsTokenField::updateCompletions()
{
    const QString typed = toPlainText().section(u',', -1).trimmed();
    const QStringList offered =
        typed.isEmpty() || !completionsForSubstring ? QStringList() : completionsForSubstring(typed);
    m_model->setStringList(offered);
    if (offered.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete(cursorRect());
}

void QYInfoTagsTokenField::takeCompletion(const QString& title)
{
    QStringList parts = toPlainText().split(u',');
    parts.last() = (parts.size() > 1 ? QStringLiteral(" ") : QString()) + title;
    m_showing = true;
    setPlainText(parts.join(u','));
    moveCursor(QTextCursor::End);
    m_showing = false;
    startNewToken();
}

void QYInfoTagsTokenField::keyPressEvent(QKeyEvent* event)
{
    if (m_completer->popup()->isVisible()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)) {
        event->ignore(); // the completer's popup takes it
        return;
    }
    // Enter ends the token being typed, as a comma does, and keeps the tags: what is typed next is
    // a token of its own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit editingFinished();
        startNewToken();
        return;
    }
    // A comma ends the token being typed; the next one starts after it.
    if (event->text() == QStringLiteral(",")) {
        startNewToken();
        return;
    }
    // Backspace right behind a token removes the whole token, as it is one thing.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && !textCursor().hasSelection()
        && removeTokenBeforeCursor())
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void QYInfoTagsTokenField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Typing adds a token after the document's tags; it never runs into the last one.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        startNewToken();
}

void QYInfoTagsTokenField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!m_completer->popup()->isVisible())
        emit editingFinished();
}

void QYInfoTagsTokenField::startNewToken()
{
    QString text = toPlainText();
    while (text.endsWith(u' ') || text.endsWith(u','))
        text.chop(1);
    const QString shown = text.trimmed().isEmpty() ? QString() : text + QStringLiteral(", ");
    m_showing = true;
    if (shown != toPlainText())
        setPlainText(shown);
    moveCursor(QTextCursor::End);
    m_showing = false;
    markTokens();
}

bool QYInfoTagsTokenField::removeTokenBeforeCursor()
{
    const QString text = toPlainText();
    const int at = textCursor().position();
    const QString before = text.left(at);
    // Only at the start of a new token: behind ", " (or at the end of a finished token).
    if (!before.endsWith(QStringLiteral(", ")))
        return false;
    const qsizetype start = before.left(before.size() - 2).lastIndexOf(u',');
    const qsizetype from = start < 0 ? 0 : start + 2;
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(from));
    cursor.setPosition(at, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    markTokens();
    return true;
}

void QYInfoTagsTokenField::markTokens()
{
    // Each finished token stands out as a tinted box; the token being typed stays plain.
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = toPlainText();
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.18f);
    qsizetype start = 0;
    for (qsizetype comma = text.indexOf(u','); comma >= 0; comma = text.indexOf(u',', start)) {
        qsizetype from = start;
        while (from < comma && text.at(from).isSpace())
            ++from;
        if (from < comma) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document());
            mark.cursor.setPosition(int(from));
            mark.cursor.setPosition(int(comma), QTextCursor::KeepAnchor);
            mark.format.setBackground(tint);
            marks.append(mark);
        }
        start = comma + 1;
    }
    setExtraSelections(marks);
}

void QYInfoTagsTokenField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

int QYInfoTagsTokenField::neededHeight() const
{
    double used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        used += blockBoundingRect(block).height();
    const int frame = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
    return std::max(41, static_cast<int>(used) + frame + 2);
}

void QYInfoTagsTokenField::updateHeight()
{
    const int height = paneHeight();
    if (height == m_lastHeight)
        return;
    m_lastHeight = height;
    setFixedHeight(neededHeight());
    emit heightChanged(height);
}
