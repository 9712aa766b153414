#pragma once

#include "export/token/TokenTemplate.h"

#include <QList>
#include <QString>

class SettingsSchema;

// The templates of the library settings: the tokens their palettes offer and the attribute each
// reset restores with its default template.
namespace TemplateSettings {

// Thirteen tokens without options, a blank between each two (25 elements): what the templates of
// exports, PDF corners and transfer reasons are made of.
TokenTemplate templateTokenPalette();
// The counter and the current date: all a reference number is made from.
TokenTemplate referenceTokenPalette();

struct Template
{
    QString attribute; // of the shared settings record
    QString titleKey;  // the label of its field
    QString (*makeDefault)();
};
// The six templates of the templates section, in the order they are shown.
const QList<Template>& exportTemplates();
// The reference template.
const Template& referenceTemplate();

// Writes the attribute's default template into the record, in place (no save).
void reset(SettingsSchema& settings, const Template& which);

} // namespace TemplateSettings
