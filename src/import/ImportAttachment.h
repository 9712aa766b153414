#pragma once

#include <memory>

class QYImport;
class QYSources;
class QYTabrinoLibrary;

// Attaches the import module and the observed folders (optional) to an open library: each is told
// of the other and of the library, and each joins the library's parts, so that closing detaches
// them again in reverse order: the observed folders first, then the import, whose queued jobs are
// dropped while the running one may end and save. The library's parts hold both until then.
void attachImport(QYTabrinoLibrary& library, const std::shared_ptr<QYImport>& import,
                  const std::shared_ptr<QYSources>& sources);
