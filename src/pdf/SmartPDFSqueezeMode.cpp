#include "pdf/SmartPDFSqueezeMode.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <mutex>

namespace {

// The raw texts of an enumeration's cases, in declaration order.
template <typename E>
std::optional<E> fromRaw(const QString& text, std::initializer_list<E> cases)
{
    for (E value : cases)
        if (text == rawText(value))
            return value;
    return std::nullopt;
}

nlohmann::json toTree(const SmartPDFSqueezeMode& mode)
{
    return nlohmann::json{{"id", mode.id.toStdString()},
                          {"title", mode.title.toStdString()},
                          {"dpi", mode.dpi},
                          {"quality", mode.quality},
                          {"colors", rawText(mode.colors).toStdString()},
                          {"method", rawText(mode.method).toStdString()}};
}

// Every key must be there with its own JSON type; a text field must hold a case's raw text.
JsonResult<SqueezeModeRef> fromTree(const nlohmann::json& tree)
{
    auto fail = [](const QString& why) -> JsonResult<SqueezeModeRef> { return Failure{JsonError{why}}; };
    if (!tree.is_object())
        return fail(QStringLiteral("a squeeze mode is not a JSON object"));
    auto text = [&](const char* key) -> std::optional<QString> {
        auto it = tree.find(key);
        if (it == tree.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    auto integer = [&](const char* key) -> std::optional<qint64> {
        auto it = tree.find(key);
        if (it == tree.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<qint64>();
    };
    const auto id = text("id");
    const auto title = text("title");
    const auto dpi = integer("dpi");
    const auto quality = integer("quality");
    const auto colorsText = text("colors");
    const auto methodText = text("method");
    if (!id || !title || !dpi || !quality || !colorsText || !methodText)
        return fail(QStringLiteral("a squeeze mode lacks a key or holds a value of another type"));
    const auto colors = squeezeColorsFromRaw(*colorsText);
    if (!colors)
        return fail(QStringLiteral("unknown colors value \"%1\"").arg(*colorsText));
    const auto method = squeezeMethodFromRaw(*methodText);
    if (!method)
        return fail(QStringLiteral("unknown method value \"%1\"").arg(*methodText));
    return std::make_shared<SmartPDFSqueezeMode>(*dpi, *quality, *colors, *method, *id, *title);
}

JsonResult<nlohmann::json> parse(const QByteArray& json)
{
    nlohmann::json tree = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (tree.is_discarded())
        return Failure{JsonError{QStringLiteral("the data is no JSON")}};
    return tree;
}

struct ModeList
{
    std::mutex mutex;
    std::vector<SqueezeModeRef> modes;
};

ModeList& modeList()
{
    // Built on first use; a function-local static is initialised once, also under threads.
    static ModeList list{{}, generateDefaultSqueezeModes()};
    return list;
}

} // namespace

QString rawText(SmartPDFSqueezeColors value)
{
    switch (value) {
    case SmartPDFSqueezeColors::colors: return QStringLiteral("colors");
    case SmartPDFSqueezeColors::graytones: return QStringLiteral("graytones");
    case SmartPDFSqueezeColors::blackAndWhite: return QStringLiteral("blackAndWhite");
    }
    return {};
}

QString rawText(SmartPDFSqueezeMethod value)
{
    switch (value) {
    case SmartPDFSqueezeMethod::best: return QStringLiteral("best");
    case SmartPDFSqueezeMethod::original: return QStringLiteral("original");
    }
    return {};
}

QString rawText(SmartPDFSqueezePresetModes value)
{
    switch (value) {
    case SmartPDFSqueezePresetModes::strong: return QStringLiteral("strong");
    case SmartPDFSqueezePresetModes::medium: return QStringLiteral("medium");
    case SmartPDFSqueezePresetModes::low: return QStringLiteral("low");
    }
    return {};
}

std::optional<SmartPDFSqueezeColors> squeezeColorsFromRaw(const QString& text)
{
    using C = SmartPDFSqueezeColors;
    return fromRaw(text, {C::colors, C::graytones, C::blackAndWhite});
}

std::optional<SmartPDFSqueezeMethod> squeezeMethodFromRaw(const QString& text)
{
    return fromRaw(text, {SmartPDFSqueezeMethod::best, SmartPDFSqueezeMethod::original});
}

std::optional<SmartPDFSqueezePresetModes> squeezePresetFromRaw(const QString& text)
{
    using P = SmartPDFSqueezePresetModes;
    return fromRaw(text, {P::strong, P::medium, P::low});
}

SmartPDFSqueezeMode::SmartPDFSqueezeMode(qint64 dpi_, qint64 quality_, SmartPDFSqueezeColors colors_,
                                         SmartPDFSqueezeMethod method_, QString id_, QString title_)
    : id(std::move(id_)), title(std::move(title_)), dpi(dpi_), quality(quality_), colors(colors_), method(method_)
{
}

QByteArray SmartPDFSqueezeMode::toJson() const
{
    return QByteArray::fromStdString(toTree(*this).dump());
}

JsonResult<SqueezeModeRef> SmartPDFSqueezeMode::fromJson(const QByteArray& json)
{
    const auto tree = parse(json);
    if (!tree)
        return Failure{tree.error()};
    return fromTree(*tree);
}

QByteArray SmartPDFSqueezeMode::listToJson(const std::vector<SqueezeModeRef>& modes)
{
    nlohmann::json array = nlohmann::json::array();
    for (const auto& mode : modes)
        if (mode)
            array.push_back(toTree(*mode));
    return QByteArray::fromStdString(array.dump());
}

JsonResult<std::vector<SqueezeModeRef>> SmartPDFSqueezeMode::listFromJson(const QByteArray& json)
{
    const auto tree = parse(json);
    if (!tree)
        return Failure{tree.error()};
    if (!tree->is_array())
        return Failure{JsonError{QStringLiteral("the squeeze modes are not a JSON array")}};
    std::vector<SqueezeModeRef> modes;
    for (const auto& entry : *tree) {
        auto mode = fromTree(entry);
        if (!mode)
            return Failure{mode.error()};
        modes.push_back(std::move(*mode));
    }
    return modes;
}

std::vector<SqueezeModeRef> SmartPDFSqueezeMode::presets()
{
    return squeezeModes();
}

std::vector<SqueezeModeRef> generateDefaultSqueezeModes()
{
    using C = SmartPDFSqueezeColors;
    using M = SmartPDFSqueezeMethod;
    return {
        std::make_shared<SmartPDFSqueezeMode>(72, 25, C::colors, M::best, rawText(SmartPDFSqueezePresetModes::strong),
                                              lc(QStringLiteral("Strong Compression"))),
        std::make_shared<SmartPDFSqueezeMode>(144, 50, C::colors, M::best, rawText(SmartPDFSqueezePresetModes::medium),
                                              lc(QStringLiteral("Medium Compression"))),
        std::make_shared<SmartPDFSqueezeMode>(300, 75, C::colors, M::best, rawText(SmartPDFSqueezePresetModes::low),
                                              lc(QStringLiteral("Low Compression"))),
    };
}

std::vector<SqueezeModeRef> squeezeModes()
{
    ModeList& list = modeList();
    std::lock_guard lock(list.mutex);
    return list.modes;
}

void setSqueezeModes(std::vector<SqueezeModeRef> modes)
{
    ModeList& list = modeList();
    std::lock_guard lock(list.mutex);
    list.modes = std::move(modes);
}

SqueezeModeRef getSqueezeMode(const QString& id)
{
    for (const auto& mode : squeezeModes())
        if (mode && mode->id == id)
            return mode;
    return nullptr;
}

bool applySqueezeModeDefinitions(const QByteArray& json)
{
    (void)squeezeModes(); // the built-in list exists before it is replaced
    auto modes = SmartPDFSqueezeMode::listFromJson(json);
    if (!modes) {
        MuraLogger::warning(QStringLiteral("Squeeze mode read error: ") + modes.error().message);
        return false;
    }
    setSqueezeModes(std::move(*modes));
    return true;
}
