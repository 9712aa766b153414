#include "import/scanner/ScanDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString ScanDevice::displayName() const
{
    QString text = (vendor + QLatin1Char(' ') + model).trimmed();
    if (text.isEmpty())
        text = name;
    return text;
}

double ScanOption::nearestAllowed(double wanted) const
{
    if (constraint == Constraint::Range) {
        double value = std::clamp(wanted, minimum, maximum);
        if (quantum > 0)
            value = std::clamp(minimum + std::round((value - minimum) / quantum) * quantum, minimum, maximum);
        return value;
    }
    if (constraint == Constraint::Numbers && !numbers.isEmpty()) {
        double best = numbers.first();
        double distance = std::numeric_limits<double>::max();
        for (double number : numbers)
            if (std::abs(number - wanted) < distance) {
                distance = std::abs(number - wanted);
                best = number;
            }
        return best;
    }
    return wanted;
}
