#include "window/SettingsPopover.h"

#include "foundation/MainThread.h"
#include "kit/QYButton.h"
#include "kit/ZqLazyTextField.h"
#include "model/AttributeKeys.h"
#include "window/QYTreeObject.h"

#include "model/BaseSchema.h"
#include "model/ContactSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QPointer<SettingsPopover>& shownPopover()
{
    static QPointer<SettingsPopover> popover;
    return popover;
}

QLabel* label(const QString& key)
{
    auto* l = new QLabel(lc(key));
    l->setFixedWidth(SettingsPopover::labelWidth);
    return l;
}

} // namespace

SettingsPopover* SettingsPopover::shown()
{
    return shownPopover().data();
}

QRect SettingsPopover::defaultAnchor(const QRect& hostBounds)
{
    return {hostBounds.x() + hostBounds.width() - 100, hostBounds.y() + hostBounds.height() / 2 - 25, 50, 50};
}

SettingsPopover* SettingsPopover::showFor(const QYTreeObject& node, ManagedObjectContext& context, QWidget* host,
                                          const QRect& anchor, Confirm confirm, ErrorReporter report)
{
    if (SettingsPopover* previous = shownPopover().data()) {
        shownPopover() = nullptr;
        previous->close();
    }
    if (!node.hasSettingsViewController())
        return nullptr;
    auto* record = BaseSchema::zqGetRecord<BaseSchema>(&context, node.uid());
    if (!record)
        return nullptr;
    auto* popover = new SettingsPopover(context, record->uid(), dynamic_cast<ContactSchema*>(record) != nullptr,
                                        std::move(confirm), std::move(report), host);
    popover->m_title->setText(record->title());
    popover->m_comment->setPlainText(record->stringValue(attr::notes));
    if (auto* contact = dynamic_cast<ContactSchema*>(record))
        popover->m_iban->setText(contact->iban());
    popover->m_archive->setText(record->zqIsArchived() ? lc(QStringLiteral("Unarchive"))
                                                       : lc(QStringLiteral("Archive")));
    popover->adjustSize();
    shownPopover() = popover;
    if (host) {
        const QRect at = anchor.isValid() ? anchor : defaultAnchor(host->rect());
        const QPoint right = host->mapToGlobal(QPoint(at.right() + 1, at.center().y()));
        popover->move(right.x(), right.y() - popover->height() / 2);
    }
    popover->show();
    return popover;
}

SettingsPopover::SettingsPopover(ManagedObjectContext& context, const QString& uid, bool contact, Confirm confirm,
                                 ErrorReporter report, QWidget* host)
    // Owned by the window it stands over: it goes with the window, before the library's context.
    : QWidget(host, Qt::Popup),
      m_context(context),
      m_uid(uid),
      m_confirm(std::move(confirm)),
      m_report(std::move(report)),
      // Each field is written to the record when it loses the focus, not on every key.
      m_title(
          new ZqLazyTextField(QStringLiteral("Title"), {}, [this](const QString& text) { commit(attr::title, text); })),
      m_comment(new ZqLazyTextField({}, {}, [this](const QString& text) { commit(attr::notes, text); })),
      m_archive(new QYButton),
      m_delete(new QYButton(lc(QStringLiteral("Delete")))),
      m_ok(new QYButton(lc(QStringLiteral("OK"))))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_confirm)
        m_confirm = [this](const QString& question) {
            return QMessageBox::warning(this, lc(QStringLiteral("Delete")), question,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes;
        };
    if (!m_report)
        m_report = [window = QPointer<QWidget>(host)](const QString& message) {
            QMessageBox::warning(window, lc(QStringLiteral("Error")), message);
        };

    auto* column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    const auto row = [&](const QString& key, QWidget* field) {
        auto* line = new QHBoxLayout;
        line->setSpacing(spacing);
        line->addWidget(label(key), 0, key == u"Comment" ? Qt::AlignTop : Qt::AlignVCenter);
        field->setFixedWidth(fieldWidth);
        line->addWidget(field);
        column->addLayout(line);
    };
    row(QStringLiteral("Title"), m_title);
    if (contact) {
        // As typed: the payment writer checks it.
        m_iban =
            new ZqLazyTextField(QStringLiteral("IBAN"), {}, [this](const QString& text) { commit(attr::iban, text); });
        row(QStringLiteral("IBAN"), m_iban);
    }
    m_comment->setFixedHeight(m_comment->fontMetrics().lineSpacing() * 6 + 2 * m_comment->frameWidth() + 8);
    row(QStringLiteral("Comment"), m_comment);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_archive);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    setFixedWidth(contentWidth + column->contentsMargins().left() + column->contentsMargins().right());

    connect(m_archive, &QPushButton::clicked, this, &SettingsPopover::toggleArchived);
    connect(m_delete, &QPushButton::clicked, this, &SettingsPopover::deleteRecord);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    auto* confirmKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(confirmKey, &QShortcut::activated, this, &QWidget::close);
    auto* cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancelKey, &QShortcut::activated, this, &QWidget::close);
}

void SettingsPopover::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool SettingsPopover::save(const std::function<void()>& change)
{
    auto* record = BaseSchema::zqGetRecordForce<BaseSchema>(&m_context, m_uid);
    if (!record)
        return false;
    if (m_context.zqPerformAndSave([&] { change(); }))
        return true;
    // Told, not passed over: the user believes the change is kept otherwise.
    MuraLogger::warning(QStringLiteral("#win settings of %1 could not be saved").arg(m_uid));
    // Told once the field's focus change is over, also when the popover has closed meanwhile.
    zqRunOnMainAsync([report = m_report] { report(lc(QStringLiteral("The change could not be saved."))); });
    return false;
}

void SettingsPopover::commit(const QString& key, const QString& text)
{
    save([&] {
        if (auto* record = BaseSchema::zqGetRecordForce<BaseSchema>(&m_context, m_uid))
            record->setValue(key, text);
    });
}

void SettingsPopover::toggleArchived()
{
    save([&] {
        if (auto* record = BaseSchema::zqGetRecordForce<BaseSchema>(&m_context, m_uid))
            record->setZqIsArchived(!record->zqIsArchived());
    });
    close();
}

void SettingsPopover::deleteRecord()
{
    auto* record = BaseSchema::zqGetRecordForce<BaseSchema>(&m_context, m_uid);
    const QString title = record ? record->title() : QString();
    if (!m_confirm(lc(QStringLiteral("Are you sure you want to delete \"%1\"?")).arg(title)))
        return;
    save([&] {
        if (auto* r = BaseSchema::zqGetRecordForce<BaseSchema>(&m_context, m_uid))
            r->setZqIsDeleted(true);
    });
    close();
}
