#include "window/DocumentListModel.h"

#include "foundation/Decimal.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/QYAmountTransformer.h"
#include "store/ChangeSet.h"
#include "store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

// What the model and its running queries share: the newest generation (older results are dropped
// and older queries stop early) and whether the model still exists.
struct DocumentListModel::Shared
{
    std::atomic<quint64> generation{0};
    std::shared_ptr<std::atomic<bool>> cancelCurrent = std::make_shared<std::atomic<bool>>(false);
};

DocumentListModel::DocumentListModel(ManagedObjectContextPtr context, QObject* parent)
    : QAbstractTableModel(parent), m_shared(std::make_shared<Shared>()), m_context(std::move(context))
{
    // Changes arrive on any thread; the refresh runs on the main thread while the model lives.
    QPointer<DocumentListModel> self(this);
    const auto refreshLater = [self] {
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->refresh();
            },
            Qt::QueuedConnection);
    };
    if (m_context)
        m_saveObserver = m_context->addObserver(
            ContextEvent::DidSave, [refreshLater](ManagedObjectContext&, const ChangeSet&) { refreshLater(); });
    m_viewObserver = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateView, nullptr, [refreshLater](const Notification&) { refreshLater(); });
}

DocumentListModel::~DocumentListModel()
{
    m_shared->cancelCurrent->store(true);
    if (m_context)
        m_context->removeObserver(m_saveObserver);
    NotificationCenter::defaultCenter().removeObserver(m_viewObserver);
}

void DocumentListModel::setQuery(DocumentListQuery query)
{
    m_query = std::move(query);
    start();
}

void DocumentListModel::setSearch(const QString& search)
{
    m_query.search = search;
    start();
}

void DocumentListModel::setFilter(const PredicatePtr& filter)
{
    m_query.filter = filter;
    start();
}

void DocumentListModel::refresh()
{
    // Several saves in a row run one query.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            start();
        },
        Qt::QueuedConnection);
}

void DocumentListModel::start()
{
    if (!m_context)
        return;
    m_shared->cancelCurrent->store(true);
    m_shared->cancelCurrent = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++m_shared->generation;
    m_loading = true;
    const std::shared_ptr<std::atomic<bool>> cancelled = m_shared->cancelCurrent;
    const DocumentListQuery query = m_query;
    const ManagedObjectContextPtr parent = m_context;
    QPointer<DocumentListModel> self(this);
    QThreadPool::globalInstance()->start([=] {
        const ManagedObjectContextPtr context = parent->zqPrivateMOC();
        std::optional<QVector<DocumentRow>> rows;
        context->performAndWait([&] { rows = query.run(*context, *cancelled); });
        if (!rows || *cancelled)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, rows = std::move(*rows)]() mutable {
                if (self)
                    self->apply(generation, std::move(rows));
            },
            Qt::QueuedConnection);
    });
}

void DocumentListModel::apply(quint64 generation, QVector<DocumentRow> rows)
{
    if (generation != m_shared->generation)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    m_loading = false;
    emit rowsReady();
}

QString DocumentListModel::uidAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].uid : QString();
}

const DocumentRow* DocumentListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int DocumentListModel::rowOfUid(const QString& uid) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].uid == uid)
            return int(i);
    return -1;
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    const DocumentRow* row = rowAt(index.row());
    if (!row)
        return {};
    if (role == UidRole)
        return row->uid;
    if (role == Qt::TextAlignmentRole && index.column() == AmountColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TitleColumn: return row->text("title");
    case ContactColumn: return row->text("zqContactTitle");
    case DateColumn: {
        const QDateTime date = row->value(QStringLiteral("date")).toDateTime();
        return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat) : QString();
    }
    case AmountColumn: {
        const QVariant gross = row->value(QStringLiteral("gross"));
        if (gross.typeId() != qMetaTypeId<Decimal>())
            return {};
        // Two decimals with the locale's marks, as amount fields show them.
        const QString amount = ValueTransformer::transformedValue<QYAmountTransformer>(gross).toString();
        const QString currency = row->text("currencyCode");
        return currency.isEmpty() ? amount : amount + u' ' + currency;
    }
    default: return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TitleColumn: return lc(QStringLiteral("Title"));
    case ContactColumn: return lc(QStringLiteral("Contact"));
    case DateColumn: return lc(QStringLiteral("Date"));
    case AmountColumn: return lc(QStringLiteral("Amount"));
    default: return {};
    }
}

void DocumentListModel::sort(int column, Qt::SortOrder order)
{
    static const char* keys[] = {"title", "zqContactTitle", "date", "gross"};
    if (column < 0 || column >= ColumnCount)
        return;
    m_query.user = SortDescriptor(QString::fromLatin1(keys[column]), order == Qt::AscendingOrder);
    start();
}
