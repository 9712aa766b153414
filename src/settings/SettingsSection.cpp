#include "settings/SettingsSection.h"

#include "library/QYTabrinoLibrary.h"

#include "model/SettingsSchema.h"

#include "foundation/MuraLogger.h"

#include <QPointer>
#include <QTimer>

SettingsSection::SettingsSection(const std::shared_ptr<QYTabrinoLibrary>& library, QWidget* parent)
    : QWidget(parent), m_library(library)
{
    const ManagedObjectContextPtr moc = library ? library->moc() : nullptr;
    if (!moc) {
        MuraLogger::error(QStringLiteral("Assertion failed: Library must have a moc"));
        return;
    }
    m_context = moc;
    m_settings = SettingsSchema::zqSingleton(moc.get());
    if (!m_settings)
        return;
    // Several keys change at once when a change is merged in: the section draws once for them.
    QPointer<SettingsSection> self(this);
    m_observer = m_settings->addObserver(QString(), [self](ManagedObject&, const QString&) {
        if (!self || self->m_refreshQueued)
            return;
        self->m_refreshQueued = true;
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            self->m_refreshQueued = false;
            self->refresh();
        });
    });
}

SettingsSection::~SettingsSection()
{
    if (m_observer && m_settings && m_context.lock())
        m_settings->removeObserver(m_observer);
}

SettingsSchema* SettingsSection::settings() const
{
    return m_context.lock() ? m_settings : nullptr;
}
