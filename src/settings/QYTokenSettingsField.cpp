#include "settings/QYTokenSettingsField.h"

#include "settings/TokenOptions.h"

#include "export/token/QYToken.h"
#include "export/token/TemplateStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <cmath>
#include <utility>

namespace {

constexpr int kTokenObject = QTextFormat::UserObject + 1;
constexpr int kTokenProperty = QTextFormat::UserProperty + 1; // the stored text of the token
constexpr int kShownProperty = QTextFormat::UserProperty + 2; // the text drawn on it
constexpr int kPadding = 6;

// Draws a token as a rounded capsule with its text, in the field's highlight colour.
class TokenDrawing : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TokenDrawing(QWidget* field) : QObject(field), m_field(field) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const QFontMetrics metrics(m_field->font());
        const QString text = format.property(kShownProperty).toString();
        return QSizeF(metrics.horizontalAdvance(text) + 2 * kPadding + 4, metrics.height() + 2);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        const QPalette palette = m_field->palette();
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.22f);
        QColor edge = palette.color(QPalette::Highlight);
        edge.setAlphaF(0.55f);
        const QRectF box = rect.adjusted(2, 1, -2, -1); // a gap between neighbouring tokens
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(m_field->font());
        painter->drawText(box, Qt::AlignCenter, format.property(kShownProperty).toString());
        painter->restore();
    }

private:
    QWidget* m_field;
};

bool isTokenCharacter(const QTextCursor& selectionOfOne)
{
    return selectionOfOne.selectedText() == QString(QChar::ObjectReplacementCharacter)
           && selectionOfOne.charFormat().objectType() == kTokenObject;
}

} // namespace

QYTokenSettingsField::QYTokenSettingsField(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(3);
    document()->documentLayout()->registerHandler(kTokenObject, new TokenDrawing(this));
    connect(this, &QTextEdit::textChanged, this, &QYTokenSettingsField::contentChanged);
    fitHeight();
}

QYTokenSettingsField::~QYTokenSettingsField() = default;

QString QYTokenSettingsField::shownText(const QYToken& token) const
{
    return TokenOptions::displayString(token);
}

void QYTokenSettingsField::insertToken(QTextCursor& cursor, const QYToken& token)
{
    QTextCharFormat format;
    format.setObjectType(kTokenObject);
    format.setProperty(kTokenProperty, zqTabrinoDataSerialize(token));
    format.setProperty(kShownProperty, shownText(token));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    // Text typed after a token is plain text again.
    cursor.setCharFormat(QTextCharFormat());
}

void QYTokenSettingsField::insertElements(const TokenTemplate& elements)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (const TemplateElement& element : elements) {
        if (const auto* text = std::get_if<QString>(&element)) {
            QString line = *text;
            line.replace(u'\n', u' ').replace(u'\r', u' ');
            cursor.insertText(line, QTextCharFormat());
        } else if (const auto& token = std::get<std::shared_ptr<QYToken>>(element)) {
            insertToken(cursor, *token);
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
}

void QYTokenSettingsField::setElements(const TokenTemplate& elements)
{
    m_updating = true;
    clear();
    insertElements(elements);
    m_updating = false;
    fitHeight();
}

TokenTemplate QYTokenSettingsField::elementsBetween(int start, int end) const
{
    TokenTemplate result;
    QString text;
    QTextCursor cursor(document());
    for (int position = start; position < end; ++position) {
        cursor.setPosition(position);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        const QString character = cursor.selectedText();
        if (isTokenCharacter(cursor)) {
            if (!text.isEmpty())
                result.append(std::exchange(text, QString()));
            const auto decoded = zqTabrinoDataUnserialize(cursor.charFormat().property(kTokenProperty).toString());
            if (decoded && std::holds_alternative<std::shared_ptr<QYToken>>(*decoded))
                result.append(std::get<std::shared_ptr<QYToken>>(*decoded));
        } else if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator) {
            text += u' ';
        } else {
            text += character;
        }
    }
    if (!text.isEmpty())
        result.append(text);
    return result;
}

TokenTemplate QYTokenSettingsField::elements() const
{
    return elementsBetween(0, document()->characterCount() - 1);
}

QString QYTokenSettingsField::storedText() const
{
    return zqTabrinoDataSerialize(elements());
}

void QYTokenSettingsField::setStoredText(const QString& text)
{
    setElements(zqTemplateUnserialize(text).value_or(TokenTemplate()));
}

int QYTokenSettingsField::tokenPositionAt(const QPoint& viewportPoint) const
{
    const QPoint inDocument = viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(inDocument, Qt::FuzzyHit);
    for (const int candidate : {hit, hit - 1}) {
        if (candidate < 0 || candidate >= document()->characterCount() - 1)
            continue;
        QTextCursor cursor(document());
        cursor.setPosition(candidate);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (!isTokenCharacter(cursor))
            continue;
        QTextCursor before(document());
        before.setPosition(candidate);
        const QRect left = cursorRect(before);
        const QSizeF size = document()
                                ->documentLayout()
                                ->handlerForObject(kTokenObject)
                                ->intrinsicSize(document(), candidate, cursor.charFormat());
        if (viewportPoint.x() >= left.left() && viewportPoint.x() < left.left() + size.width()
            && viewportPoint.y() >= left.top() - 2 && viewportPoint.y() <= left.bottom() + 2)
            return candidate;
    }
    return -1;
}

std::shared_ptr<QYToken> QYTokenSettingsField::tokenAtPosition(int position) const
{
    const TokenTemplate one = elementsBetween(position, position + 1);
    if (one.size() != 1 || !std::holds_alternative<std::shared_ptr<QYToken>>(one.first()))
        return nullptr;
    return std::get<std::shared_ptr<QYToken>>(one.first());
}

QMenu* QYTokenSettingsField::menuForToken(int position, QWidget* parent)
{
    const auto token = offersMenus() ? tokenAtPosition(position) : nullptr;
    if (!token)
        return nullptr;
    const QList<TokenOption> entries = TokenOptions::menuEntries(*token);
    if (entries.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const TokenOption& entry : entries) {
        QAction* item = menu->addAction(entry.title);
        item->setCheckable(true);
        item->setChecked(TokenOptions::isChecked(*token, entry));
        item->setData(entry.id);
        connect(item, &QAction::triggered, this, [this, position, id = entry.id] { chooseOption(position, id); });
    }
    return menu;
}

void QYTokenSettingsField::chooseOption(int position, const QString& optionId)
{
    const auto token = tokenAtPosition(position);
    if (!token)
        return;
    token->setOption(optionId);
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QTextCharFormat format = cursor.charFormat();
    format.setProperty(kTokenProperty, zqTabrinoDataSerialize(*token));
    format.setProperty(kShownProperty, shownText(*token));
    // A change inside a token is no change of the text: the field reports it itself.
    cursor.setCharFormat(format);
    document()->markContentsDirty(position, 1);
    if (!m_updating)
        emit edited(storedText());
    fitHeight();
}

bool QYTokenSettingsField::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasFormat(TokenOptions::kMimeType) || source->hasText());
}

void QYTokenSettingsField::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    if (const auto pasted = TokenOptions::elements(*source))
        insertElements(*pasted);
    else if (source->hasText())
        insertElements({source->text()});
}

QMimeData* QYTokenSettingsField::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    return TokenOptions::mimeData(elementsBetween(cursor.selectionStart(), cursor.selectionEnd()));
}

void QYTokenSettingsField::keyPressEvent(QKeyEvent* event)
{
    // One line: Return ends nothing and starts no new line (the form's default button stays off).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        setCurrentCharFormat(QTextCharFormat());
    QTextEdit::keyPressEvent(event);
}

void QYTokenSettingsField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const int position = tokenPositionAt(event->position().toPoint());
        if (position >= 0) {
            if (QMenu* menu = menuForToken(position, this)) {
                menu->exec(event->globalPosition().toPoint());
                menu->deleteLater();
                event->accept();
                return;
            }
        }
    }
    QTextEdit::mousePressEvent(event);
}

void QYTokenSettingsField::contentChanged()
{
    fitHeight();
    if (!m_updating)
        emit edited(storedText());
}

void QYTokenSettingsField::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int lineHeight = fontMetrics().height() + 2;
    const int content = std::max(lineHeight, int(std::ceil(document()->size().height())) - 6);
    const int height = content + 6 + 2 * frameWidth();
    if (height != this->height())
        setFixedHeight(height);
    updateGeometry();
}

QSize QYTokenSettingsField::sizeHint() const
{
    return {240, height()};
}

QSize QYTokenSettingsField::minimumSizeHint() const
{
    return {120, height()};
}

void QYTokenSettingsField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void QYTokenSettingsField::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        document()->markContentsDirty(0, document()->characterCount());
}

// --- The palette ---

QYTokenSettingsReadOnlyField::QYTokenSettingsReadOnlyField(QWidget* parent) : QYTokenSettingsField(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::OpenHandCursor);
}

QString QYTokenSettingsReadOnlyField::shownText(const QYToken& token) const
{
    return token.shownTitle();
}

QMimeData* QYTokenSettingsReadOnlyField::dragDataForToken(int position) const
{
    return TokenOptions::mimeData(elementsBetween(position, position + 1));
}

void QYTokenSettingsReadOnlyField::mousePressEvent(QMouseEvent* event)
{
    m_pressedToken = event->button() == Qt::LeftButton ? tokenPositionAt(event->position().toPoint()) : -1;
    m_pressPoint = event->position().toPoint();
    if (m_pressedToken >= 0) {
        event->accept();
        return;
    }
    QYTokenSettingsField::mousePressEvent(event);
}

void QYTokenSettingsReadOnlyField::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedToken >= 0 && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        auto* drag = new QDrag(this);
        drag->setMimeData(dragDataForToken(m_pressedToken));
        m_pressedToken = -1;
        drag->exec(Qt::CopyAction);
        return;
    }
    QYTokenSettingsField::mouseMoveEvent(event);
}

#include "QYTokenSettingsField.moc"
