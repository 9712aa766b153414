#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

class QPainter;

// An image view for list rows: the image is drawn proportionally, never enlarged; on a selected,
// emphasised row (or a row that is the target of a drop) it is drawn in the selected text colour.
// It takes no dropped items.
class QYImageView : public QWidget
{
    Q_OBJECT
public:
    enum BackgroundStyle { Normal = 0, Emphasized = 1, Raised = 2, Lowered = 3 };

    explicit QYImageView(QWidget* parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(BackgroundStyle style);
    void setDropTarget(bool target);

    // Whether the view sits in a row of a list (an item view).
    bool isInRow() const;
    // The image as it is drawn now.
    QPixmap shownImage() const;

    QSize sizeHint() const override;

    // The image that a row's image view shows: on an emphasised row (or one that is the target of a
    // drop) the image in `selectedInk`, else the image itself. With a name the tint is made once.
    static QPixmap rowImage(const QPixmap& image, bool emphasized, const QColor& selectedInk, const QString& name = {});
    // Draws the image as a row's image view does, for rows that paint their images themselves:
    // rowImage drawn proportionally into `rect`, never enlarged.
    static void drawInRow(QPainter& painter, const QPixmap& image, const QRectF& rect, bool emphasized,
                          const QColor& selectedInk, const QString& name = {});
    // The palette's colour group that the style draws a row of that state in.
    static QPalette::ColorGroup rowColorGroup(QStyle::State state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    BackgroundStyle m_backgroundStyle = Normal;
    bool m_dropTarget = false;
};
