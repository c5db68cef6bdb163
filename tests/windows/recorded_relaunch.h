// A relaunch that only records which program copy the self-extraction would have started, and
// what its folder held then (the run removes the folder when the relaunch has returned).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "selfextract/self_extract.h"
#include "test_files.h"

namespace fw::test {

// The folder of a copy's path.
inline std::wstring FolderOfCopy(const std::wstring& copy) { return copy.substr(0, copy.rfind(L'\\')); }

struct RecordedRelaunch {
  std::vector<std::wstring> copies;
  std::vector<std::map<std::wstring, std::vector<char>>> folders;  // each copy's folder, as it was
  fw::Relauncher Hook() {
    return [this](const std::wstring& copy) {
      copies.push_back(copy);
      folders.push_back(ListTree(FolderOfCopy(copy)));
      return fw::StepFailure();
    };
  }
};

}  // namespace fw::test
