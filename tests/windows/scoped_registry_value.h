// A value of the current user's registry set for a scope, as any program the user runs may set
// it: put back as it was (type and bytes), or removed when there was none, when the object goes,
// however the test ends.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace fw::test {

class ScopedRegistryValue {
 public:
  // Sets `root`\`key`\`name` (the current user's registry unless told) to the text `value` as
  // `type` (REG_SZ or REG_EXPAND_SZ); the key is made where missing.
  ScopedRegistryValue(const std::wstring& key, const std::wstring& name, const std::wstring& value,
                      HKEY root = HKEY_CURRENT_USER, DWORD type = REG_SZ)
      : m_name(name) {
    if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key,
                          nullptr) != ERROR_SUCCESS) {
      m_key = nullptr;
      return;
    }
    DWORD size = 0;
    m_hadOld = ::RegQueryValueExW(m_key, m_name.c_str(), nullptr, &m_oldType, nullptr, &size) == ERROR_SUCCESS;
    if (m_hadOld) {
      m_old.resize(size);
      m_hadOld = ::RegQueryValueExW(m_key, m_name.c_str(), nullptr, &m_oldType, m_old.data(), &size) == ERROR_SUCCESS;
      m_old.resize(size);
    }
    m_set = ::RegSetValueExW(m_key, m_name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~ScopedRegistryValue() {
    if (!m_key) return;
    if (m_hadOld)
      ::RegSetValueExW(m_key, m_name.c_str(), 0, m_oldType, m_old.data(), DWORD(m_old.size()));
    else
      ::RegDeleteValueW(m_key, m_name.c_str());
    ::RegCloseKey(m_key);
  }
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

  // False when the value could not be set (the test then shows nothing).
  bool IsSet() const { return m_set; }

 private:
  std::wstring m_name;
  HKEY m_key = nullptr;
  bool m_hadOld = false, m_set = false;
  DWORD m_oldType = REG_NONE;
  std::vector<BYTE> m_old;
};

}  // namespace fw::test
