#include "win/path_exists.h"

#include "win/handles.h"

namespace fw {

bool PathExists(std::wstring path) {
  if (path.empty()) return false;
  if (path.back() == L'\\') path.pop_back();
  WIN32_FIND_DATAW data;
  FindHandle find(::FindFirstFileW(path.c_str(), &data));
  return find.IsValid();
}

}  // namespace fw
