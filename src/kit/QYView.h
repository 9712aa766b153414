#pragma once

#include "kit/QYMenuDelegate.h"
#include "kit/ViewController.h"

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

// The plain container of the panes: configured from keys of its .ui file (background colour,
// corner radius, alpha, borders, localisation flags), it fills its background, takes its context
// menu from a delegate and hosts the view of a view controller.
class QYView : public QWidget
{
    Q_OBJECT
public:
    explicit QYView(QWidget* parent = nullptr);
    ~QYView() override;

    // A key of the .ui file (also taken from dynamic properties as they are set); false for a key
    // that is not one of the view's.
    bool setValueForUndefinedKey(const QString& key, const QVariant& value);

    // To run once the view's content is built: translates the view and everything in it.
    virtual void awakeFromNib();

    // Qt coordinates run from the top; a flipped view says so for code that asks.
    virtual bool isFlipped() const { return false; }

    ViewController* viewController() const { return m_viewController; }
    // Hosts the controller's view in place of everything the view held (see the source file).
    void setViewController(ViewController* controller);

    QYMenuDelegate* menuDelegate() const { return m_menuDelegate.get(); }
    void setMenuDelegate(QYMenuDelegate* delegate) { m_menuDelegate.set(delegate); }
    // The context menu; the delegate's answer replaces it before it is shown.
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

    QString localizationPrefix() const { return m_localizationPrefix; }
    void setLocalizationPrefix(const QString& prefix) { m_localizationPrefix = prefix; }

    bool borderTop() const { return m_borderTop; }
    bool borderLeft() const { return m_borderLeft; }
    bool borderRight() const { return m_borderRight; }
    bool borderBottom() const { return m_borderBottom; }
    double cornerRadius() const { return m_cornerRadius; }
    bool isOpaqueKey() const { return m_opaque; }
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    bool localizeFlag() const { return m_localize; }
    // The view's alpha value (1 unless the "alpha" key set another): the view and everything in
    // it are drawn at that opacity.
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

    // Six hexadecimal digits of "#abc", "abc", " #AABBCC " and the like; nothing for another length.
    static std::optional<QString> normalizeColorHexString(const QString& text);
    // The colour of a hex text with `alpha`; black for a text that does not normalise, nothing
    // when a character is not a hexadecimal digit.
    static std::optional<QColor> colorFromHexString(const QString& text, double alpha);

signals:
    void opaqueChanged();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBackgroundFromValue(const QVariant& value);

    bool m_borderTop = false;
    bool m_borderLeft = false;
    bool m_borderRight = false;
    bool m_borderBottom = false;
    double m_cornerRadius = 0;
    bool m_opaque = false;
    std::optional<QColor> m_backgroundColor;
    bool m_localize = false;
    QString m_localizationPrefix;
    double m_alpha = 1.0;
    QPointer<ViewController> m_viewController;
    MenuDelegateRef m_menuDelegate;
    QPointer<QMenu> m_menu;
};

// A view whose code asks for top-down coordinates.
class QYViewFlipped : public QYView
{
    Q_OBJECT
public:
    using QYView::QYView;
    bool isFlipped() const override { return true; }
};
