// The security attributes the extraction folder is made with: the rules of extraction_folder_acl.h
// for the process's own user, converted by the system.
#pragma once
#include <windows.h>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

class ExtractionFolderSecurity {
 public:
  ExtractionFolderSecurity() = default;
  ExtractionFolderSecurity(const ExtractionFolderSecurity&) = delete;
  ExtractionFolderSecurity& operator=(const ExtractionFolderSecurity&) = delete;

  // Builds the descriptor for the running process. Nothing failed: Attributes() is ready.
  StepFailure Build();
  const SECURITY_ATTRIBUTES* Attributes() const { return &m_attributes; }

 private:
  LocalMemory m_descriptor;
  SECURITY_ATTRIBUTES m_attributes{};
};

}  // namespace fw
