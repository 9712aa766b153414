#pragma once

#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    BackgroundStyle m_backgroundStyle = Normal;
    bool m_dropTarget = false;
};
