#pragma once

#include "detail/RecordPickerPane.h"

// The document's category, picked or typed by title and saved at once; an empty field keeps the
// category.
class QYInfoCategory : public RecordPickerPane
{
    Q_OBJECT
public:
    explicit QYInfoCategory(QObject* parent = nullptr);
    void doSetValue(const QString& text) override;
};
