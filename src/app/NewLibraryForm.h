#pragma once

#include "app/NewLibraryFormModel.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QLabel;
class FlowLayout;

// The form below the new library's name: the currency picker and the tax-rate chips with the
// field that adds a rate.
class NewLibraryForm : public QWidget
{
public:
    explicit NewLibraryForm(QWidget* parent = nullptr, StateCreate state = StateCreate::makeDefault());

    const NewLibraryFormModel& model() const { return m_model; }
    QComboBox* currencyPicker() const { return m_currency; }
    QLineEdit* addField() const { return m_addField; }
    // The chips' texts in their order (tests, screenshots).
    QStringList chipTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void addRate();

    NewLibraryFormModel m_model;
    QComboBox* m_currency = nullptr;
    QLineEdit* m_addField = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_chipArea = nullptr;
    FlowLayout* m_flow = nullptr;
    QWidget* m_addBox = nullptr;
};
