// Puts the catalogue's section and paths back as they were when a test ends, so no test leaves
// another one its language or its files.
#pragma once
#include <string>

#include "catalogue/catalogue.h"

namespace fw::test {

class ScopedCatalogueState {
 public:
  ScopedCatalogueState() : m_strLangSection(g_strLangSection), m_strInfoIniPath(g_strInfoIniPath) {}
  ~ScopedCatalogueState() {
    g_strLangSection = m_strLangSection;
    g_strInfoIniPath = m_strInfoIniPath;
  }
  ScopedCatalogueState(const ScopedCatalogueState&) = delete;
  ScopedCatalogueState& operator=(const ScopedCatalogueState&) = delete;

 private:
  std::wstring m_strLangSection, m_strInfoIniPath;
};

}  // namespace fw::test
