#pragma once

#include "foundation/JsonReader.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// How hard a page is reduced in size: the resolution it is rendered at before re-encoding and the
// quality of the encoding. Modes are shared objects: whoever holds one sees changes made through
// another holder. Two modes are equal when their ids are.

enum class SmartPDFSqueezeColors { colors, graytones, blackAndWhite };
enum class SmartPDFSqueezeMethod { best, original };
enum class SmartPDFSqueezePresetModes { strong, medium, low };

QString rawText(SmartPDFSqueezeColors value);
QString rawText(SmartPDFSqueezeMethod value);
QString rawText(SmartPDFSqueezePresetModes value);
// Nothing for a text that is no case's raw text.
std::optional<SmartPDFSqueezeColors> squeezeColorsFromRaw(const QString& text);
std::optional<SmartPDFSqueezeMethod> squeezeMethodFromRaw(const QString& text);
std::optional<SmartPDFSqueezePresetModes> squeezePresetFromRaw(const QString& text);

class SmartPDFSqueezeMode
{
public:
    SmartPDFSqueezeMode(qint64 dpi, qint64 quality, SmartPDFSqueezeColors colors, SmartPDFSqueezeMethod method,
                        QString id, QString title);

    QString id;
    QString title;
    qint64 dpi = 0;
    qint64 quality = 0; // percent
    // Stored and carried along; nothing in the engine applies them.
    SmartPDFSqueezeColors colors = SmartPDFSqueezeColors::colors;
    SmartPDFSqueezeMethod method = SmartPDFSqueezeMethod::best;

    bool operator==(const SmartPDFSqueezeMode& other) const { return id == other.id; }

    // The stored form: one object with the six keys.
    QByteArray toJson() const;
    // A failure that says why unless all six keys are there with values of their types.
    static JsonResult<std::shared_ptr<SmartPDFSqueezeMode>> fromJson(const QByteArray& json);

    // A list of modes as a JSON array, as the user's mode definitions are stored.
    static QByteArray listToJson(const std::vector<std::shared_ptr<SmartPDFSqueezeMode>>& modes);
    // A failure when the text is not an array of complete modes; one bad entry fails the whole list.
    static JsonResult<std::vector<std::shared_ptr<SmartPDFSqueezeMode>>> listFromJson(const QByteArray& json);

    // The process-wide list under the name the settings use (squeezeModes() below).
    static std::vector<std::shared_ptr<SmartPDFSqueezeMode>> presets();
};

using SqueezeModeRef = std::shared_ptr<SmartPDFSqueezeMode>;

// The three built-in modes strong, medium and low, as new objects, titles localised now.
std::vector<SqueezeModeRef> generateDefaultSqueezeModes();

// The process-wide list of modes: the built-in ones from first use until replaced as a whole.
std::vector<SqueezeModeRef> squeezeModes();
void setSqueezeModes(std::vector<SqueezeModeRef> modes);

// The first mode of the list with exactly this id.
SqueezeModeRef getSqueezeMode(const QString& id);

// Reads the user's stored mode definitions: a list that decodes replaces the list (also by an empty
// one); one that does not is logged ("Squeeze mode read error: ") and the list stays. Returns
// whether the list was replaced.
bool applySqueezeModeDefinitions(const QByteArray& json);
