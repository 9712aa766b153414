#include "import/analyze/QYReceiptParserDate.h"

#include "foundation/DateUtils.h"
#include "foundation/QYRegex.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

// Month names, one group per month (";"), names separated by ",". Stored precomposed; the
// expression accepts the decomposed forms as well.
const char16_t* const kMonthNames = u"jan,jän,januar,jänner,janner,january,janvier,janv,enero,gennaio,genn,januari;"
                                    u"feb,februar,february,février,févr,fév,febrero,febbraio,febbr;"
                                    u"mrz,märz,marz,march,mars,marzo,mar,mär;"
                                    u"apr,avr,april,avril,abril,abr,aprile;"
                                    u"mai,may,mayo,maggio,magg;"
                                    u"jun,juni,juno,june,juin,junio,giugno;"
                                    u"jul,juli,july,julei,juillet,julio,luglio;"
                                    u"aug,august,août,agosto;"
                                    u"sep,sept,september,septembre,septiembre,settembre,sett;"
                                    u"0kt,okt,oct,oktober,october,octobre,octubre,ottobre,ott;"
                                    u"nov,november,novembre,noviembre;"
                                    u"dez,dec,dezember,december,décembre,déc,diciembre,dicembre,dic";

const char* const kTemplates[] = {
    R"(  {DAY} \ *\.\ * {MONTH} \ *\.\ * {YEAR}  )",
    R"(  {DAY} \ *\-\ * {MONTH} \ *\-\ * {YEARFULL}  )",
    R"(  {YEARFULL} \ *\-\ * {MONTH} \ *\-\ * {DAY}  )",
    R"(  {DAY} \ *\.\ * {MONTHNAME} \ *\.?\ * {YEAR}  )",
    R"(  {MONTHNAME} \ + {DAY}(st|nd|rd|th)? \ * [\.\,] \ *  {YEAR}  )",
    R"(  {DAY} \ * {MONTHNAME} \.? \ *  {YEAR}  )",
    R"(  {DAY} \ */\ * {MONTH} \ */\ * {YEAR}  )",
    R"(  {MONTH} \ */\ * {DAY} \ */\ * {YEAR}  )",
    R"(  {DAY} \ *\.\ * {MONTH} \  {YEARSHORT}  )",
    "  {DAY} \\ * {MONTHNAME} \\ *[\\'\u2019]\\ *  {YEAR}  ",
};
constexpr int kTemplateCount = 10;

struct Tables
{
    QHash<QString, int> months; // precomposed lower-case name -> month
    std::shared_ptr<QYRegex> dayFirst;
    std::shared_ptr<QYRegex> monthFirst;

    Tables()
    {
        const QStringList groups = QString::fromUtf16(kMonthNames).split(u';');
        QStringList alternatives;
        for (int m = 0; m < groups.size(); ++m) {
            for (const QString& name : groups[m].split(u',')) {
                months.insert(name.normalized(QString::NormalizationForm_C), m + 1);
                alternatives << name.normalized(QString::NormalizationForm_C)
                             << name.normalized(QString::NormalizationForm_D);
            }
        }
        alternatives.removeDuplicates();
        // Longest first, so that the choice never depends on the order of a table.
        std::stable_sort(alternatives.begin(), alternatives.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        const QHash<QString, QString> parts{
            {QStringLiteral("YEAR"), QStringLiteral("[0-9]{4}|[0-9]{2}")},
            {QStringLiteral("YEARSHORT"), QStringLiteral("[0-9]{2}")},
            {QStringLiteral("YEARFULL"), QStringLiteral("[0-9]{4}")},
            {QStringLiteral("MONTH"), QStringLiteral("0?[1-9] | 1[012]")},
            {QStringLiteral("MONTHNAME"), alternatives.join(u'|')},
            {QStringLiteral("DAY"), QStringLiteral("0?[1-9] | [12][0-9] | 3[01]")},
        };
        QStringList dayFirstTemplates;
        for (const char* t : kTemplates)
            dayFirstTemplates << QString::fromUtf8(t);
        QStringList monthFirstTemplates = dayFirstTemplates;
        monthFirstTemplates.swapItemsAt(6, 7);
        dayFirst = build(dayFirstTemplates, parts);
        monthFirst = build(monthFirstTemplates, parts);
    }

    static std::shared_ptr<QYRegex> build(const QStringList& templates, const QHash<QString, QString>& parts)
    {
        QStringList alternatives;
        for (int i = 0; i < templates.size(); ++i) {
            QString text = templates[i];
            for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
                text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'),
                             QStringLiteral("    (?<%1-%2>\n      %3\n    )").arg(i).arg(it.key(), it.value()));
            alternatives << QStringLiteral("(?<%1>\n%2\n  )").arg(i).arg(text);
        }
        const QString pattern =
            QStringLiteral("(?<![[0-9]])  # Not prefixed by\n(?:%1)\n(?![[0-9]])   # Not suffixed by")
                .arg(alternatives.join(QStringLiteral(" | ")));
        return QYRegex::create(pattern);
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

int groupInteger(const QYRegexMatch& match, const QString& name)
{
    const std::optional<QString> text = match.stringForGroupName(name);
    return text && !text->isEmpty() ? text->toInt() : 0;
}

} // namespace

int QYReceiptParserDate::expandYear(int year, int currentYear)
{
    if (year > 99)
        return year;
    int full = (currentYear / 100) * 100 + year;
    if (year > currentYear % 100 + 1)
        full -= 100;
    return full;
}

int QYReceiptParserDate::monthForName(const QString& name)
{
    return tables().months.value(name.toLower().normalized(QString::NormalizationForm_C), 0);
}

QList<QDateTime> QYReceiptParserDate::findDatesInText(const QString& text, bool modeUSA, const Block& block) const
{
    return findDatesInText(text, modeUSA, QDate::currentDate().year(), block);
}

QList<QDateTime> QYReceiptParserDate::findDatesInText(const QString& text, bool modeUSA, int currentYear,
                                                      const Block& block) const
{
    QList<QDateTime> dates;
    if (text.isEmpty())
        return dates;
    const QYRegex& regex = modeUSA ? *tables().monthFirst : *tables().dayFirst;
    regex.enumerateMatchesInString(text, [&](const QYRegexMatch& match, bool&) {
        int alternative = -1;
        for (int i = 0; i < kTemplateCount && alternative < 0; ++i) {
            const std::optional<QString> whole = match.stringForGroupName(QString::number(i));
            if (whole && !whole->isEmpty())
                alternative = i;
        }
        if (alternative < 0)
            return;
        const QString prefix = QString::number(alternative) + u'-';
        const int day = groupInteger(match, prefix + QStringLiteral("DAY"));
        int month = groupInteger(match, prefix + QStringLiteral("MONTH"));
        if (const auto name = match.stringForGroupName(prefix + QStringLiteral("MONTHNAME")); name && !name->isEmpty())
            month = monthForName(*name);
        std::optional<QString> yearText;
        for (const char* key : {"YEAR", "YEARFULL", "YEARSHORT"})
            if (!yearText)
                yearText = match.stringForGroupName(prefix + QString::fromLatin1(key));
        const int year = yearText && !yearText->isEmpty() ? expandYear(yearText->toInt(), currentYear) : 0;
        // A day that its month does not have is no date (never rolled over into the next month).
        const QDate date(year, month, day);
        if (!date.isValid())
            return;
        const QDateTime start = mura::dayStart(QDateTime(date, QTime(12, 0)));
        const QYRegexMatch::Range range = match.match().range();
        if (block)
            block(text, range.location, range.length, start);
        dates.append(start);
    });
    return dates;
}
