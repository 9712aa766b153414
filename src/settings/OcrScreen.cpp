#include "settings/OcrScreen.h"

#include "settings/SettingsControls.h"
#include "settings/SettingsPaneLayout.h"
#include "settings/VisionLanguages.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

OcrScreen::OcrScreen(ZqDefaults defaults, const QStringList& available, QWidget* parent)
    : QWidget(parent),
      m_defaults(defaults),
      m_languages(VisionLanguages::offered(available)),
      m_language(new QComboBox(this)),
      m_guess(new QCheckBox(lc(QStringLiteral("g.ocr.guessLanguage")), this)),
      m_best(new QCheckBox(lc(QStringLiteral("g.ocr.bestRecognition")), this)),
      m_correction(new QCheckBox(lc(QStringLiteral("g.ocr.languageCorrection")), this))
{
    MuraLogger::debug(QStringLiteral("#ocr languages offered: ") + available.join(QStringLiteral(", ")));
    for (const QString& code : std::as_const(m_languages))
        m_language->addItem(VisionLanguages::visionLanguageName(code), code);
    m_language->setAccessibleName(lc(QStringLiteral("g.ocr.sectionLanguage")));
    QGridLayout* grid = SettingsPaneLayout::makePane(this);
    SettingsPaneLayout::addSection(grid, SettingsPaneLayout::title(lc(QStringLiteral("g.ocr.sectionLanguage")), this))
        ->addWidget(m_language, 0, Qt::AlignLeft);
    QVBoxLayout* options = SettingsPaneLayout::addSection(
        grid, SettingsPaneLayout::title(lc(QStringLiteral("g.ocr.sectionOptions")), this));
    options->addWidget(m_guess);
    options->addWidget(m_best);
    options->addWidget(m_correction);
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_defaults.setVisionLanguage(m_language->itemData(index).toString()); });
    connect(m_guess, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setVisionGuessLanguage(on); });
    connect(m_best, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setVisionBestRecognition(on); });
    connect(m_correction, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setVisionLanguageCorrection(on); });
    refresh();
}

void OcrScreen::refresh()
{
    // A stored language that is not offered shows no entry as chosen and stays stored.
    SettingsControls::showChoice(m_language, m_defaults.visionLanguage());
    SettingsControls::showChecked(m_guess, m_defaults.visionGuessLanguage());
    SettingsControls::showChecked(m_best, m_defaults.visionBestRecognition());
    SettingsControls::showChecked(m_correction, m_defaults.visionLanguageCorrection());
}

void OcrScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}
