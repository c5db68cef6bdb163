// The string values of a file's version resource, read through the platform's version
// functions for the block's first translation only.
#pragma once
#include <array>
#include <string>

namespace fw {

class CFileVersionInfo {
 public:
  static constexpr int kKeyCount = 12;
  // "Comments", "CompanyName", ... "SpecialBuild", in this order.
  static const wchar_t* const kKeys[kKeyCount];

  CFileVersionInfo() = default;
  virtual ~CFileVersionInfo() = default;

  // True when the version block and its translation table were read; the values then hold
  // what the block has for its first translation (a missing key leaves its value empty).
  bool Open(const std::wstring& path);

  std::wstring GetCompanyName() const { return m_values[1]; }
  std::wstring GetProductName() const { return m_values[9]; }
  std::wstring GetSpecialBuild() const { return m_values[11]; }
  const std::wstring& GetValue(int index) const { return m_values[static_cast<size_t>(index)]; }
  const std::wstring& GetFileName() const { return m_strFileName; }

 private:
  std::wstring m_strFileName;
  std::array<std::wstring, kKeyCount> m_values;
};

}  // namespace fw
