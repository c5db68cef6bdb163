// CIcoFile's file side: the bytes are read here, the rules applied by LoadFromBytes.
#include "win/file_bytes.h"
#include "pe/ico_file.h"

namespace fw {

bool CIcoFile::Load(const std::wstring& path) {
  Free();
  const auto bytes = ReadWholeFile(path);
  return bytes && LoadFromBytes(bytes->data(), bytes->size());
}

}  // namespace fw
