#pragma once

#include "detail/PropertyPane.h"

class QYComboBox;

// A pane of one picker of the record the document names by uid under `key` (its contact or
// category); what the typed title does is the subclass's.
class RecordPickerPane : public PropertyPane
{
    Q_OBJECT
public:
    ~RecordPickerPane() override;
    QYComboBox* comboBox() const { return m_combo; }
    // Editing of the picker ended with this text.
    virtual void doSetValue(const QString& text) = 0;

protected:
    RecordPickerPane(QString entityName, QString key, QString title, int tag, QObject* parent = nullptr);
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    QString m_entity;
    QString m_key;
    QString m_title;
    int m_tag;
    QYComboBox* m_combo = nullptr;
};
