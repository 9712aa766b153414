#pragma once

// A real library (two computers may open it) with the export's templates registered, as the
// program runs, and the library settings page shown in a library window.

#include "../library/LibraryFixture.h"

#include "settings/LibrarySettingsView.h"
#include "settings/LibrarySettingsViewController.h"

#include "window/LibraryWindow.h"

#include "export/ExportServiceRegistration.h"

#include "import/folders/QYSources.h"

#include "kit/DarkPalette.h"
#include "kit/LibraryLink.h"

#include "foundation/ScopedService.h"

#include "model/SettingsSchema.h"

#include <QApplication>
#include <QDir>
#include <QPalette>

namespace settingstest {

class SettingsFixture : public librarytest::LibraryFixture
{
protected:
    void SetUp() override
    {
        // New libraries get the export's default templates.
        registerExportServices();
        LibraryFixture::SetUp();
    }

    void TearDown() override
    {
        LibraryFixture::TearDown();
        unregisterExportServices();
    }

    // A window over the library that shows the settings page on request.
    std::unique_ptr<LibraryWindow> windowFor(const QYTabrinoLibraryPtr& library,
                                             const std::shared_ptr<QYSources>& sources = {})
    {
        auto window = std::make_unique<LibraryWindow>(library, QHash<int, QStringList>{});
        std::weak_ptr<QYTabrinoLibrary> weak = library;
        std::weak_ptr<QYSources> weakSources = sources;
        window->setLibrarySettingsPage([weak, weakSources]() -> ViewController* {
            return weak.lock() ? new LibrarySettingsViewController(weakSources, weak) : nullptr;
        });
        window->resize(1200, 900);
        window->finishLoading();
        window->show();
        return window;
    }

    static LibrarySettingsView* pageOf(const LibraryWindow& window)
    {
        return qobject_cast<LibrarySettingsView*>(window.librarySettingsPage());
    }

    // The settings' controllers take the open library, as in the program.
    ScopedService<LibraryLink> link{std::make_shared<LibraryLinkTo<QYTabrinoLibrary>>()};

    static QString screenshotPath(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }
};

} // namespace settingstest
