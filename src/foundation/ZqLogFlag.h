#pragma once

#include <cstdint>

// The flag a log message carries: one bit per kind of message. Any raw value makes a flag; a value
// that combines bits is one flag too (the bits 0x40 and 0x80 have no name).
struct ZqLogFlag
{
    std::uint8_t rawValue = 0;

    constexpr ZqLogFlag() = default;
    constexpr explicit ZqLogFlag(std::uint8_t raw) : rawValue(raw) {}

    static const ZqLogFlag error;
    static const ZqLogFlag warning;
    static const ZqLogFlag info;
    static const ZqLogFlag timer;
    static const ZqLogFlag debug;
    static const ZqLogFlag verbose;

    constexpr bool contains(ZqLogFlag other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr friend ZqLogFlag operator|(ZqLogFlag a, ZqLogFlag b)
    {
        return ZqLogFlag(std::uint8_t(a.rawValue | b.rawValue));
    }
    constexpr friend ZqLogFlag operator&(ZqLogFlag a, ZqLogFlag b)
    {
        return ZqLogFlag(std::uint8_t(a.rawValue & b.rawValue));
    }
    constexpr friend bool operator==(ZqLogFlag a, ZqLogFlag b) { return a.rawValue == b.rawValue; }
};

inline constexpr ZqLogFlag ZqLogFlag::error{0x01};
inline constexpr ZqLogFlag ZqLogFlag::warning{0x02};
inline constexpr ZqLogFlag ZqLogFlag::info{0x04};
inline constexpr ZqLogFlag ZqLogFlag::timer{0x08};
inline constexpr ZqLogFlag ZqLogFlag::debug{0x10};
inline constexpr ZqLogFlag ZqLogFlag::verbose{0x20};
