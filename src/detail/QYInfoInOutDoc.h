#pragma once

#include "detail/PropertyPane.h"

#include <QPointer>

class QButtonGroup;
class QToolButton;

// The document kind switch: debit, credit or plain document, changed in the document at once.
class QYInfoInOutDoc : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;

    int segmentValue() const;
    void setSegmentValue(int value);
    QString segmentTitle() const;
    QToolButton* segment(int index) const;

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showKind();
    void layoutSegments(int paneWidth);

    QPointer<QWidget> m_segmented;
    QButtonGroup* m_group = nullptr;
};
