#pragma once

#include "app/SupportForm.h"
#include "app/SupportFormWindow.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The base of the application delegate: starts crash reporting when it is made, and carries the
// support form (its openings, attachments and metadata) and the issue-tracker pages.
class MuraAppDelegate
{
public:
    // Starts crash reporting with the client key address and the project's address (empty: no
    // reports leave the machine), before anything else of the delegate exists.
    MuraAppDelegate(const QString& crashReporterDSN, const QString& crashReporterURL);
    virtual ~MuraAppDelegate();
    MuraAppDelegate(const MuraAppDelegate&) = delete;
    MuraAppDelegate& operator=(const MuraAppDelegate&) = delete;

    // Configuration a subclass gives.
    virtual QString helpdeckProductName() const = 0;
    virtual QString githubProjectName() const = 0;

    // --- Support form ---
    void showSupportForm();
    void doShowSupportFormAfterCrash();
    // "support" URLs: with a thread the form continues it.
    void handleSupportURL(const QString& threadId);
    void doOpenBugReport();
    void doOpenFeatureRequest();
    void doOpenLogFile();
    void doError();
    void doCrash();

    // Copies of documents that the document list prepared for the form.
    QStringList supportDocumentPaths;
    std::optional<SupportForm::Context> supportContext;
    SupportFormWindow* supportWindow() const { return m_supportWindow; }

protected:
    // Adds the application's metadata after the installation's.
    virtual void helpdeckModifyInfo(QVariantMap& info) = 0;
    // The package whose change log "Attach Library" zips; empty without one.
    virtual QString currentLibraryPath() const = 0;

private:
    QPointer<SupportFormWindow> m_supportWindow;
};
