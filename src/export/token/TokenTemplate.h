#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <variant>

class QYToken;

// One element of a template: literal text as the user typed it, or a token.
using TemplateElement = std::variant<QString, std::shared_ptr<QYToken>>;
// A template: its elements in order.
using TokenTemplate = QList<TemplateElement>;
