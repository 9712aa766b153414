#pragma once

// Makes the export layer's templates the ones the library and the records use: reference numbers,
// the default templates of new libraries, file names of exported documents, the transfer reason.
void registerExportServices();
void unregisterExportServices();
