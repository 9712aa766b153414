#pragma once

#include "library/OldLibraryMigration.h"

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// The offer to convert a library of the previous generation: the question, the panel in which the
// user places the new library, the conversion on a background thread, and then the opening of the
// new library (or an error alert when the conversion did not make one).
namespace MigrationOffer {

using Opener = std::function<void(const QString& packagePath)>;

// The question, not shown yet: "Migrate and choose new location" is its default button.
std::unique_ptr<QMessageBox> makeQuestion(QWidget* parent);

// Asks, and on a yes converts and opens the new library with `open` on the main thread. Returns
// once the question and the panel are answered; the conversion goes on in the background.
void askToMigrateOldLibrary(const QString& oldPackage, Opener open);

// What runs in the background: whatever is at the chosen place goes to the trash, then the
// conversion runs.
Result<MigrationSummary, MigrationFailure> convert(const QString& oldPackage, const QString& newPackage);

} // namespace MigrationOffer
