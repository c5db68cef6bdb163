// The string values of a file's version resource, read through the platform's version
// functions for the block's first translation only.
#pragma once
#include <array>
#include <string>

namespace fw {

class CFileVersionInfo {
 public:
  // The string keys the class reads, as indexes into kKeys and GetValue.
  enum Key : int {
    kComments,
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kLegalTrademarks,
    kOriginalFilename,
    kPrivateBuild,
    kProductName,
    kProductVersion,
    kSpecialBuild,
    kKeyCount
  };
  // "Comments", "CompanyName", ... "SpecialBuild": the names of the keys, in their order.
  static const wchar_t* const kKeys[kKeyCount];

  CFileVersionInfo() = default;
  virtual ~CFileVersionInfo() = default;

  // True when the version block and its translation table were read; the values then hold
  // what the block has for its first translation (a missing key leaves its value empty). Every
  // value is cleared first, so nothing of a file opened before is left when this one has none.
  bool Open(const std::wstring& path);

  std::wstring GetCompanyName() const { return GetValue(kCompanyName); }
  std::wstring GetProductName() const { return GetValue(kProductName); }
  std::wstring GetSpecialBuild() const { return GetValue(kSpecialBuild); }
  const std::wstring& GetValue(int key) const { return m_values[static_cast<size_t>(key)]; }
  const std::wstring& GetFileName() const { return m_strFileName; }

 private:
  std::wstring m_strFileName;
  std::array<std::wstring, kKeyCount> m_values;
};

}  // namespace fw
