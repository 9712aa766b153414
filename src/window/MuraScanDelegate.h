#pragma once

#include <QByteArray>

// The receiver of what the scanner window brings in: one page or picture at a time, as PNG data.
class MuraScanDelegate
{
public:
    virtual ~MuraScanDelegate() = default;
    virtual void handleScanData(const QByteArray& png) = 0;
};
