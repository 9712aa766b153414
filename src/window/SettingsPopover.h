#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ManagedObjectContext;
class QPushButton;
class QYTreeObject;
class ZqLazyTextField;

// The popover of a contact, category or tag in the source list: its title, its comment and, for a
// contact, its bank account number, written to the record and saved whenever a field loses the
// focus; Archive (or Unarchive) and Delete (after a question), and OK to close. It closes when the
// user clicks elsewhere. At most one is shown in the program at a time. Main thread.
class SettingsPopover : public QWidget
{
    Q_OBJECT
public:
    using Confirm = std::function<bool(const QString& question)>;
    using ErrorReporter = std::function<void(const QString& message)>;

    static constexpr int labelWidth = 80;
    static constexpr int spacing = 16;
    static constexpr int fieldWidth = 320;
    static constexpr int contentWidth = labelWidth + spacing + fieldWidth;

    // Shows the popover of the node's record, anchored at the right edge of `anchor` (a rectangle
    // in `host`); without an anchor near the right edge of `host`, vertically centred. Closes the
    // one shown before. Nothing is shown for a node without popover or without a live record (the
    // unassigned rows). Without `confirm` and `report` the user is asked and told in alerts.
    static SettingsPopover* showFor(const QYTreeObject& node, ManagedObjectContext& context, QWidget* host,
                                    const QRect& anchor = {}, Confirm confirm = {}, ErrorReporter report = {});
    // The one shown, if any.
    static SettingsPopover* shown();
    // The rectangle a popover is anchored at when no control gives one.
    static QRect defaultAnchor(const QRect& hostBounds);

    const QString& recordUid() const { return m_uid; }
    ZqLazyTextField* titleField() const { return m_title; }
    ZqLazyTextField* ibanField() const { return m_iban; } // nullptr unless the record is a contact
    ZqLazyTextField* commentField() const { return m_comment; }
    QPushButton* archiveButton() const { return m_archive; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* okButton() const { return m_ok; }

    void toggleArchived();
    void deleteRecord();

protected:
    // A thin frame: the popover stands over the window without one of its own.
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPopover(ManagedObjectContext& context, const QString& uid, bool contact, Confirm confirm,
                    ErrorReporter report, QWidget* host);
    // Writes a field's text to the record and saves; a failed save is told.
    void commit(const QString& key, const QString& text);
    bool save(const std::function<void()>& change);

    ManagedObjectContext& m_context;
    QString m_uid;
    Confirm m_confirm;
    ErrorReporter m_report;
    ZqLazyTextField* m_title;
    ZqLazyTextField* m_iban = nullptr;
    ZqLazyTextField* m_comment;
    QPushButton* m_archive;
    QPushButton* m_delete;
    QPushButton* m_ok;
};
