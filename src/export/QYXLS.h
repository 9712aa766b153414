#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// A formula cell's value: its text, "=SUM($B$2:$B$6)", and its result, stored beside it for the
// readers that show stored results without calculating.
struct QYXLSFormula
{
    QString formula;
    double result = 0;
};
Q_DECLARE_METATYPE(QYXLSFormula)

// A spreadsheet workbook written row by row: numbers become numeric cells, texts text cells (never
// formulas), QYXLSFormula values formula cells. Sheet names a workbook cannot hold are made safe.
class QYXLS
{
public:
    explicit QYXLS(const QString& path);
    ~QYXLS();
    QYXLS(const QYXLS&) = delete;
    QYXLS& operator=(const QYXLS&) = delete;

    // A new sheet that later writes go to; the first write without one makes a default sheet.
    void makeWorksheet(const QString& name);
    lxw_format* makeFormat();
    // One row from column 0 at the current row, with the current format; the row then advances.
    void writeObjects(const QVariantList& values);
    void setFormat(lxw_format* format) { m_format = format; }
    int row() const { return m_row; }
    void setCol(int column) { m_column = column; }
    void writeObject(const QVariant& value, lxw_format* format);
    void writeColumn(int column, double width, lxw_format* format);
    // Writes the file; false when it could not be written, or a cell was refused (a text longer
    // than a cell holds is cut with a mark instead, never left out).
    bool close();

private:
    lxw_worksheet* sheet();
    void writeCell(int row, int column, const QVariant& value, lxw_format* format);

    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_format = nullptr;
    QStringList m_sheetNames;
    int m_row = 0;
    int m_column = 0;
    int m_error = 0; // the first error of a cell write (lxw_error)
};
