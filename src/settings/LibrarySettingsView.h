#pragma once

#include <QHash>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QYSources;
class QYTabrinoLibrary;
class SettingsSection;

// The library settings page, which takes the document list's place in the library window: a
// title over the sections general, features, reference numbers, properties, observed folders,
// banking and templates, in a column of at most 600 pixels centred in a scroll area. Every change
// takes effect at once. Made anew at every showing; it never keeps the library alive.
class LibrarySettingsView : public QWidget
{
    Q_OBJECT
public:
    LibrarySettingsView(const std::shared_ptr<QYTabrinoLibrary>& library, std::weak_ptr<QYSources> sources,
                        QWidget* parent = nullptr);
    ~LibrarySettingsView() override;

    // The section names in the page's order: "general", "features", "reference", "properties",
    // "observedFolders", "banking", "templates".
    static const QStringList& sectionNames();
    // The header shown above each section.
    static QString headerKey(const QString& section);

    template <class Section>
    Section* section(const QString& name) const
    {
        return qobject_cast<Section*>(m_sections.value(name));
    }
    QStringList shownSections() const;
    // Scrolls the section into view and puts the focus on its first field.
    void showSection(const QString& name);
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
    QHash<QString, SettingsSection*> m_sections;
    QHash<QString, QWidget*> m_headers;
    QStringList m_order;
};
