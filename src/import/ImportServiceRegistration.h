#pragma once

// Registers what the import offers the layers below it and the desktop: the text fingerprint of
// the records (ClassifierServices) and the desktop notifications at the end of a batch. The
// application calls it once at start-up, beside the library's registerServices(); the windows
// register their ImportQuestions themselves.
void registerImportServices();
