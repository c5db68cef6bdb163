// Finding a file-system call by what it does, in a dry run recorded by the simulator's seam, so a
// test can fail exactly that call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "file_failure_sim.h"

namespace fw::test {

// The number of the file-system layer's call that reads block `block` (0: the first) of the
// file whose path ends in `name`, counted in a dry run of `run`; 0 when there is none.
template <typename Run>
std::uint64_t ReadCallOf(const std::wstring& name, int block, Run run) {
  std::vector<fw_sim::RecordedFileCall> calls;
  {
    const fw_sim::ScopedFileFailure record(0, 0);
    run();
    calls = record.Recorded();
  }
  bool inFile = false;
  int reads = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::wstring& path = calls[i].strPath;
    if (calls[i].call == fw::FileSystemCall::kOpenFile)
      inFile = path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
    else if (inFile && calls[i].call == fw::FileSystemCall::kReadFile && reads++ == block)
      return i + 1;
  }
  return 0;
}

}  // namespace fw::test
