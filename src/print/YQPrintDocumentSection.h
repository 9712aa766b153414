#pragma once

#include "print/YQPrintColumn.h"
#include "print/YQPrintMargins.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <memory>
#include <optional>

class YQPrintDocument;
class YQPrintPageView;
class YQPrintRowView;

// A flow of table rows over columns, on pages of one size. A row maps column identifiers to values
// (text, numbers, dates, images; a missing or null value is an empty cell) and may carry keys that
// no column shows, which a subclass reads to tell its rows apart.
//
// The layout asks the section itself at fixed points of a page (the virtual operations below; each
// default is what the layout does when nobody steers it). Pages are laid out on the layout's own
// thread, so these operations must only read the section; `didAddPageView` and
// `didFinishRenderingPages` run on the main thread.
class YQPrintDocumentSection
{
public:
    YQPrintDocumentSection();
    virtual ~YQPrintDocumentSection();

    YQPrintDocument* document() const { return m_document; }
    void setDocument(YQPrintDocument* document) { m_document = document; }

    QList<QVariantMap> values;
    YQPrintMargins pageMargins = YQPrintMargins::margins(20);
    QSizeF pageSize;
    // The pages laid out for this section, in order (main thread).
    QList<std::shared_ptr<YQPrintPageView>> pages;

    const QList<YQPrintColumn>& columns() const { return m_columns; }
    // Columns without margins take the section's column margins as they are now.
    void setColumns(QList<YQPrintColumn> columns);
    // Margins given to columns that have none; 2 on every side while never set.
    YQPrintMargins columnMargins() const { return m_columnMargins.value_or(YQPrintMargins::margins(2)); }
    void setColumnMargins(const YQPrintMargins& margins) { m_columnMargins = margins; }
    // Rows from columns of values: row i holds the i-th element of every list that has one; values
    // that are no lists are left out.
    void setValuesDictionary(const QVariantMap& columnsOfValues);
    // The page less its margins.
    QRectF innerRect() const;

    // --- What the layout asks ---
    virtual YQPrintMargins pageMarginsForPageIndex(const YQPrintDocument& document, qsizetype pageIndex) const;
    virtual void didAddPageView(const YQPrintDocument& document, YQPrintPageView& page);
    virtual void willAddRowView(const YQPrintDocument& document, YQPrintRowView& row) const;
    virtual void didAddRowView(const YQPrintDocument& document, YQPrintRowView& row) const;
    virtual void didRejectRowView(const YQPrintDocument& document, const YQPrintRowView& row) const;
    virtual double heightForRowView(const YQPrintDocument& document, const YQPrintRowView& row) const;
    // The columns a row is built with (not a header row); none: the page's columns.
    virtual std::optional<QList<YQPrintColumn>> columnsForValues(const YQPrintDocument& document, QVariantMap& values,
                                                                 const YQPrintPageView& page) const;
    virtual bool shouldInsertPageBreakBeforeValues(const YQPrintDocument& document, const QVariantMap& values,
                                                   const YQPrintPageView& page) const;
    virtual bool shouldInsertPageBreakAfterValues(const YQPrintDocument& document, const QVariantMap& values,
                                                  const YQPrintPageView& page) const;
    // The columns of a page's header row; none: the page's columns.
    virtual std::optional<QList<YQPrintColumn>> headerColumnsForPageIndex(const YQPrintDocument& document,
                                                                          qsizetype pageIndex) const;
    // The header row of a page, placed as its first row; none: no header row.
    virtual std::optional<QVariantMap> headersForPageIndex(const YQPrintDocument& document, qsizetype pageIndex) const;
    virtual void didFinishRenderingPages(const YQPrintDocument& document,
                                         const QList<std::shared_ptr<YQPrintPageView>>& pages);

private:
    YQPrintDocument* m_document = nullptr;
    QList<YQPrintColumn> m_columns;
    std::optional<YQPrintMargins> m_columnMargins;
};

// The elements from `index` to the end; empty when the index is not below the count.
template <typename T>
QList<T> YQPrintSubArrayFromIndex(const QList<T>& list, qsizetype index)
{
    if (index < 0)
        index = 0;
    return index >= list.size() ? QList<T>() : list.mid(index);
}
