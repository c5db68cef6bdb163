// The values of the package's two INI files as the tool takes them apart. The files themselves
// are read by the system (GetPrivateProfileStringW, into buffers of 260 and 520 characters),
// which a native target cannot reach; what the tool does with each value is pure and is
// explored here: a model list "itemN" value ("company, model") and a catalogue text of
// info.ini (its stored line breaks), with the section chosen for a language identifier.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/catalogue_text.h"
#include "catalogue/language_map.h"
#include "package/package_text.h"
#include "text/wide_text.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Trimmed(const std::wstring& text) {
  return text.empty() || (!fw::IsWideSpace(text.front()) && !fw::IsWideSpace(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes are a language identifier; the rest a value in 16-bit units, as the
  // system hands it over (cut to the buffer, so without its terminating zero).
  const std::uint16_t language = std::uint16_t(data[0] | data[1] << 8);
  std::wstring value;
  for (std::size_t i = 2; i + 1 < size && value.size() < 519; i += 2)
    value.push_back(wchar_t(data[i] | data[i + 1] << 8));

  const fw::ModelItem item = fw::ParseModelItem(value.substr(0, 259));
  Require(item.strCompany.find(L',') == std::wstring::npos);
  Require(Trimmed(item.strCompany) && Trimmed(item.strModel));
  Require(item.strCompany.size() + item.strModel.size() < 260);
  if (value.substr(0, 259).find(L',') == std::wstring::npos) Require(item.strCompany.empty());

  const std::wstring text = fw::ExpandLineBreaks(value);
  Require(text.size() <= value.size());
  if (value.find(L"\\n") == std::wstring::npos) Require(text == value);
  // Each stored pair, found from the left without overlap, became one line feed; nothing else
  // changed.
  std::size_t pairs = 0;
  for (std::size_t at = value.find(L"\\n"); at != std::wstring::npos; at = value.find(L"\\n", at + 2)) ++pairs;
  Require(text.size() + pairs == value.size());
  Require(std::size_t(std::count(text.begin(), text.end(), L'\n')) ==
          std::size_t(std::count(value.begin(), value.end(), L'\n')) + pairs);

  const std::uint16_t section = fw::MapLanguageToSection(language);
  constexpr std::uint16_t kSections[] = {1030, 1031, 1033, 1036, 1040, 1041, 1043, 1053, 2068, 2070, 3082};
  bool known = false;
  for (std::uint16_t s : kSections) known = known || s == section;
  Require(known);
  return 0;
}
