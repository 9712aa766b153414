#pragma once

#include <QAction>

// A toolbar action that translates its texts once loaded.
class LCToolbarItem : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
    void awakeFromNib();
};
