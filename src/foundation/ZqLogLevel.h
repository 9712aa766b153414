#pragma once

#include "foundation/ZqLogFlag.h"

#include <cstdint>
#include <optional>

// The logger's threshold: each level's value is the mask of the flags it admits, its own and every
// more severe one.
enum class ZqLogLevel : std::uint8_t {
    off = 0x00,
    error = 0x01,
    warning = 0x03,
    info = 0x07,
    timer = 0x0F,
    debug = 0x1F,
    verbose = 0x3F,
    all = 0xFF,
};

// Only the eight masks above make a level.
constexpr std::optional<ZqLogLevel> zqLogLevelFromRaw(std::uint8_t raw)
{
    switch (raw) {
    case 0x00:
    case 0x01:
    case 0x03:
    case 0x07:
    case 0x0F:
    case 0x1F:
    case 0x3F:
    case 0xFF: return static_cast<ZqLogLevel>(raw);
    default: return std::nullopt;
    }
}

// True when the level and the flag share a bit: a flag of several bits passes when one does.
constexpr bool zqLogLevelContains(ZqLogLevel level, ZqLogFlag flag)
{
    return (static_cast<std::uint8_t>(level) & flag.rawValue) != 0;
}
