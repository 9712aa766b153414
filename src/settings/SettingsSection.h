#pragma once

#include <QWidget>

#include <memory>

class ManagedObjectContext;
class QYTabrinoLibrary;
class SettingsSchema;

// The base of the sections of the library settings page: each edits part of the open library's
// shared settings record, in place on the main thread, and draws its values again whenever the
// record changes, whoever changed it (this computer or a change merged in from another). It never
// keeps the library alive. Subclasses build their controls and fill them in refresh().
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSection(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent = nullptr);
    ~SettingsSection() override;

    // The record while the library's store is open; nullptr otherwise.
    SettingsSchema* settings() const;
    std::shared_ptr<QYTabrinoLibrary> library() const { return m_library.lock(); }
    // Shows the record's values; called after building and after every change of the record.
    virtual void refresh() = 0;

private:
    std::weak_ptr<QYTabrinoLibrary> m_library;
    std::weak_ptr<ManagedObjectContext> m_context;
    SettingsSchema* m_settings = nullptr;
    int m_observer = 0;
    bool m_refreshQueued = false;
};
