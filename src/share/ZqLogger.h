#pragma once

#include <QString>

#include <optional>

// The share program's logger type: a context that its lines would carry. The program's single
// instance, `ZqLogger::log()`, has none; the program's lines go through ZqLog's shared instance.
class ZqLogger
{
public:
    std::optional<QString> context;

    // The module's instance, made on first use.
    static ZqLogger& log();
};
