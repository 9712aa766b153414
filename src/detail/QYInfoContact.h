#pragma once

#include "detail/RecordPickerPane.h"

// The document's contact, picked or typed by title; an empty field removes it. Saved with the
// library.
class QYInfoContact : public RecordPickerPane
{
    Q_OBJECT
public:
    explicit QYInfoContact(QObject* parent = nullptr);
    void doSetValue(const QString& text) override;
};
