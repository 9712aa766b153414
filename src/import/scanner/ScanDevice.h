#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One device the scanner backends report: its name (what opens it), who made it and what it is.
struct ScanDevice
{
    QString name;
    QString vendor;
    QString model;
    QString type; // "flatbed scanner", "still camera", "virtual device" …

    // Cameras hand over chosen pictures; every other device the backends list is scanned.
    bool isCamera() const { return type.contains(QLatin1String("camera"), Qt::CaseInsensitive); }
    // What the device list shows.
    QString displayName() const;

    bool operator==(const ScanDevice& other) const = default;
};

// One setting of an open device as its backend describes it, with its current value.
struct ScanOption
{
    enum class Type { Bool, Int, Fixed, String, Button, Group };
    enum class Constraint { None, Range, Numbers, Strings };

    int index = 0;
    QString name;
    QString title;
    QString description;
    Type type = Type::Group;
    int unit = 0;  // the backend's unit code (none, pixel, bit, mm, dpi, percent, microseconds)
    int count = 1; // values of a number option; lists (gamma tables) are not offered
    bool active = true;
    bool settable = false;
    bool advanced = false;
    Constraint constraint = Constraint::None;
    double minimum = 0;
    double maximum = 0;
    double quantum = 0;
    QList<double> numbers;
    QStringList strings;
    QVariant value; // bool, double or text; empty for groups, buttons and inactive options

    // A setting the window offers: active, settable by software, one value.
    bool isOffered() const { return active && settable && count == 1 && type != Type::Group && type != Type::Button; }
    // The allowed value nearest to `wanted` (a number option); `wanted` itself without a constraint.
    double nearestAllowed(double wanted) const;
};

// How a scan ended.
enum class ScanOutcome {
    done,      // every page of the source was read
    cancelled, // the user stopped it
    failed     // the device reported an error; the message says which
};
