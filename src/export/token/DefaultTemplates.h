#pragma once

#include <QString>

// The templates a new library starts with and the settings' reset actions restore, as stored
// texts with their titles in the user's language.
namespace DefaultTemplates {
QString defaultTemplateReference();
QString defaultTemplateExport();
QString defaultTemplatePDFTopLeft();
QString defaultTemplatePDFTopRight();
QString defaultTemplatePDFBottomLeft();
QString defaultTemplatePDFBottomRight();
QString defaultTemplateBankReason();
} // namespace DefaultTemplates
