#pragma once

#include "detail/PropertyPane.h"

class PaneBinding;
class QYTextField;

// A pane of one text field bound to one stored text of the document, under a title.
class TextFieldPane : public PropertyPane
{
    Q_OBJECT
public:
    QYTextField* textField() const { return m_field; }

protected:
    // `tag` keeps the focus on the field when the user moves to another document.
    TextFieldPane(QString key, QString title, int tag, QObject* parent = nullptr);
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    QString m_key;
    QString m_title;
    int m_tag;
    QYTextField* m_field = nullptr;
    PaneBinding* m_binding = nullptr;
};
