#pragma once

#include "export/token/TokenTemplate.h"

#include <QTextEdit>

class QMenu;
class QYToken;

// The field a template is edited in: typed text stays literal text (no character ever turns it
// into a token), tokens come in by pasting or dropping them, and a token with options offers a
// menu to pick one. Copying and dragging write the elements under the one clipboard type of
// templates. The field grows and shrinks with its lines. Main thread.
class QYTokenSettingsField : public QTextEdit
{
    Q_OBJECT
public:
    explicit QYTokenSettingsField(QWidget* parent = nullptr);
    ~QYTokenSettingsField() override;

    TokenTemplate elements() const;
    // Shows the elements; not an edit (edited() is not sent).
    void setElements(const TokenTemplate& elements);
    // The same through the stored text of a template (nothing shown for text that does not decode).
    QString storedText() const;
    void setStoredText(const QString& text);

    // Inserts elements at the cursor as the user would paste them.
    void insertElements(const TokenTemplate& elements);
    // The position of the token under a point of the viewport; -1 for none.
    int tokenPositionAt(const QPoint& viewportPoint) const;
    std::shared_ptr<QYToken> tokenAtPosition(int position) const;
    // The option menu of the token at the position; nullptr when it has fewer than two options
    // (or the field is a palette).
    QMenu* menuForToken(int position, QWidget* parent);
    // Gives the token at the position the option, as its menu does.
    void chooseOption(int position, const QString& optionId);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

signals:
    // The user changed the elements (typing, pasting, dropping, an option): their stored text.
    void edited(const QString& storedText);

protected:
    // The text a token shows: its display string here, its title in the palette.
    virtual QString shownText(const QYToken& token) const;
    virtual bool offersMenus() const { return true; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    TokenTemplate elementsBetween(int start, int end) const;
    void insertToken(QTextCursor& cursor, const QYToken& token);

private:
    void contentChanged();
    void fitHeight();

    bool m_updating = false;
};

// The palette of a template section: the tokens it offers, not editable, titles only, no menus.
// Pressing on a token and dragging takes that token; a selection can be copied as well.
class QYTokenSettingsReadOnlyField : public QYTokenSettingsField
{
    Q_OBJECT
public:
    explicit QYTokenSettingsReadOnlyField(QWidget* parent = nullptr);

    // What dragging the token at the position carries.
    QMimeData* dragDataForToken(int position) const;

protected:
    QString shownText(const QYToken& token) const override;
    bool offersMenus() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int m_pressedToken = -1;
    QPoint m_pressPoint;
};
