// A relaunch that only records which program copy the self-extraction would have started.
#pragma once
#include <string>
#include <vector>

#include "package/self_extract.h"

namespace fw::test {

struct RecordedRelaunch {
  std::vector<std::wstring> copies;
  fw::Relauncher Hook() {
    return [this](const std::wstring& copy) {
      copies.push_back(copy);
      return fw::StepFailure();
    };
  }
};

}  // namespace fw::test
