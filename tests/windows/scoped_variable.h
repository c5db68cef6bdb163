// An environment variable of this process (and so of the processes it starts) set for a scope.
#pragma once
#include <windows.h>

#include <string>

namespace fw::test {

// Sets `name` to `value` (null removes it) and puts back what was there when it goes.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : m_strName(name) {
    const DWORD length = ::GetEnvironmentVariableW(name, nullptr, 0);
    m_bWasSet = length > 0;
    if (m_bWasSet) {
      m_strSaved.resize(length);
      m_strSaved.resize(::GetEnvironmentVariableW(name, m_strSaved.data(), length));
    }
    ::SetEnvironmentVariableW(name, value);
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(m_strName.c_str(), m_bWasSet ? m_strSaved.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::wstring m_strName, m_strSaved;
  bool m_bWasSet = false;
};

}  // namespace fw::test
