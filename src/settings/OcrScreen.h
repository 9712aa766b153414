#pragma once

#include "settings/ZqDefaults.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;

// The OCR pane: the language text recognition reads, whether it detects the language by itself,
// accurate or fast recognition, and language correction; they apply from the next page read.
class OcrScreen : public QWidget
{
    Q_OBJECT
public:
    // `available`: the installed recognition languages, in the recogniser's order.
    OcrScreen(ZqDefaults defaults, const QStringList& available, QWidget* parent = nullptr);

    const QStringList& languages() const { return m_languages; }
    QComboBox* language() const { return m_language; }
    QCheckBox* guessLanguage() const { return m_guess; }
    QCheckBox* bestRecognition() const { return m_best; }
    QCheckBox* languageCorrection() const { return m_correction; }
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ZqDefaults m_defaults;
    QStringList m_languages;
    QComboBox* m_language;
    QCheckBox* m_guess;
    QCheckBox* m_best;
    QCheckBox* m_correction;
};
