#pragma once

#include "detail/PropertyPane.h"

class PaymentPane;

// The payment pane in the pane stack: the document's payment pane, handed each document shown.
class QYInfoBank : public PropertyPane
{
    Q_OBJECT
public:
    explicit QYInfoBank(QString scriptsFolder, QObject* parent = nullptr);
    PaymentPane* paymentPane() const { return m_pane; }

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    QString m_scriptsFolder;
    PaymentPane* m_pane = nullptr;
};
