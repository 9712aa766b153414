#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

class QCompleter;
class QStringListModel;

// The tags of a document as tokens separated by commas, each drawn as a tinted box, wrapping onto
// as many lines as they need; the pane around it grows with them. Typing starts a new token after
// the others; a comma or Return ends it, Backspace behind a token removes the whole token. The
// token being typed is completed from the titles the completion source offers for it. Return or
// leaving the field ends editing.
class QYInfoTagsTokenField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit QYInfoTagsTokenField(QWidget* parent = nullptr);

    QStringList tokens() const;
    void setTokens(const QStringList& tokens);
    QString text() const { return toPlainText(); }

    // The titles offered for the token being typed.
    std::function<QStringList(const QString& substring)> completionsForSubstring;
    QCompleter* tokenCompleter() const { return m_completer; }
    void updateCompletions();

    // The height the tokens need: their lines plus 2, at least 41.
    int neededHeight() const;
    // The height of the pane around the field: the needed height plus 36 (77 at the least).
    int paneHeight() const { return neededHeight() + 36; }

signals:
    void editingFinished();
    void heightChanged(int paneHeight);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeCompletion(const QString& title);
    // Ends the tokens with a separator and puts the cursor behind it.
    void startNewToken();
    bool removeTokenBeforeCursor();
    void markTokens();
    void updateHeight();

    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
    bool m_showing = false;
    int m_lastHeight = -1;
};
