#include "update/model_name.h"

namespace fw {

bool IsPlainFolderName(std::wstring_view model) {
  if (model.empty() || model == L"." || model == L"..") return false;
  return model.find_first_of(L"\\/:") == std::wstring_view::npos;
}

}  // namespace fw
