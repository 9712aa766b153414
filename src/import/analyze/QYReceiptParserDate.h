#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Finds calendar dates in free text: numeric dates with dots, dashes or slashes, year-first dates,
// and dates with month names or their abbreviations in several languages, with two- or four-digit
// years. Slash dates are read day first, or month first with `modeUSA`. Everything the finder needs
// is built once for the process; a finder object has no state.
class QYReceiptParserDate
{
public:
    // Receives the text as given, the range of the match (QString indices) and the date.
    using Block = std::function<void(const QString& text, qsizetype location, qsizetype length, const QDateTime& date)>;

    // Every date found, in text order, each the start of its local day. Days that do not exist in
    // their month (31.02.2024) are dropped. Month names match precomposed and decomposed alike.
    QList<QDateTime> findDatesInText(const QString& text, bool modeUSA, const Block& block = {}) const;
    // The same with the current year given (two-digit years are read relative to it).
    QList<QDateTime> findDatesInText(const QString& text, bool modeUSA, int currentYear, const Block& block) const;

    // A two-digit year Y read in `currentYear` C: a year of C's century, or of the century before
    // when it would be more than one year after C. Years of three or more digits stay as they are.
    static int expandYear(int year, int currentYear);

    // The month (1 to 12) of a month name or abbreviation, in any case and normalisation form; 0
    // for anything else.
    static int monthForName(const QString& name);
};
