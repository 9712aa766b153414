#include "export/QYXLS.h"

#include "foundation/Decimal.h"
#include "foundation/MuraLogger.h"

#include <QTextBoundaryFinder>

#include <xlsxwriter.h>

namespace {

// At most 31 characters, none of []:*?/\, not empty, and unique within the workbook.
QString safeSheetName(const QString& wanted, const QStringList& taken)
{
    QString name = wanted;
    for (QChar& c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char('-');
    if (name.isEmpty())
        name = QStringLiteral("-");
    name = name.left(31);
    QString candidate = name;
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = name.left(31 - suffix.size()) + suffix;
    }
    return candidate;
}

// A cell holds at most 32,767 characters (UTF-16 units, which is also the most the library takes
// in code points): a longer text is cut between two characters and ends with a mark that says so.
QString fittedCellText(const QString& text)
{
    constexpr qsizetype kMaxCell = 32767;
    if (text.size() <= kMaxCell)
        return text;
    const QString mark = QStringLiteral(" [\u2026]");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(kMaxCell - mark.size());
    const qsizetype cut = graphemes.isAtBoundary() ? graphemes.position() : graphemes.toPreviousBoundary();
    return text.left(std::max<qsizetype>(cut, 0)) + mark;
}

} // namespace

QYXLS::QYXLS(const QString& path) : m_workbook(workbook_new(path.toUtf8().constData()))
{
}

QYXLS::~QYXLS()
{
    if (m_workbook)
        workbook_close(m_workbook);
}

void QYXLS::makeWorksheet(const QString& name)
{
    if (!m_workbook)
        return;
    const QString safe = safeSheetName(name, m_sheetNames);
    m_sheetNames << safe;
    m_sheet = workbook_add_worksheet(m_workbook, safe.toUtf8().constData());
    m_row = 0;
}

lxw_worksheet* QYXLS::sheet()
{
    if (!m_sheet && m_workbook) {
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
        m_sheetNames << QStringLiteral("Sheet1");
    }
    return m_sheet;
}

lxw_format* QYXLS::makeFormat()
{
    return m_workbook ? workbook_add_format(m_workbook) : nullptr;
}

void QYXLS::writeCell(int row, int column, const QVariant& value, lxw_format* format)
{
    lxw_worksheet* target = sheet();
    if (!target)
        return;
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    lxw_error error = LXW_NO_ERROR;
    if (value.metaType() == QMetaType::fromType<QYXLSFormula>()) {
        const QYXLSFormula formula = value.value<QYXLSFormula>();
        error = worksheet_write_formula_num(target, r, c, formula.formula.toUtf8().constData(), format, formula.result);
    } else if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal number = value.value<Decimal>();
        if (!number.isNaN())
            error = worksheet_write_number(target, r, c, number.toDouble(), format);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
               || value.typeId() == QMetaType::Double) {
        error = worksheet_write_number(target, r, c, value.toDouble(), format);
    } else {
        const QString text = fittedCellText(value.toString());
        if (!text.isEmpty())
            error = worksheet_write_string(target, r, c, text.toUtf8().constData(), format);
        else if (format)
            error = worksheet_write_blank(target, r, c, format);
    }
    // A cell the library refused is a workbook that lacks data: the file is then not written.
    if (error != LXW_NO_ERROR && m_error == LXW_NO_ERROR) {
        m_error = error;
        MuraLogger::error(QStringLiteral("#export A spreadsheet cell could not be written: ")
                          + QString::fromUtf8(lxw_strerror(error)));
    }
}

void QYXLS::writeObjects(const QVariantList& values)
{
    for (int column = 0; column < values.size(); ++column)
        writeCell(m_row, column, values.at(column), m_format);
    ++m_row;
}

void QYXLS::writeObject(const QVariant& value, lxw_format* format)
{
    writeCell(m_row, m_column, value, format);
}

void QYXLS::writeColumn(int column, double width, lxw_format* format)
{
    if (lxw_worksheet* target = sheet())
        worksheet_set_column(target, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, format);
}

bool QYXLS::close()
{
    if (!m_workbook)
        return false;
    sheet(); // a workbook needs a sheet
    const lxw_error error = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (error != LXW_NO_ERROR)
        MuraLogger::error(QStringLiteral("#export The spreadsheet could not be written: ")
                          + QString::fromUtf8(lxw_strerror(error)));
    return error == LXW_NO_ERROR && m_error == LXW_NO_ERROR;
}
