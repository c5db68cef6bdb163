#include "text/utf_text.h"

#include <cstdint>

namespace fw {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of `text` from `i`, which it moves past it; nothing for a malformed one
// (then `i` moves past its first byte).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return std::uint8_t(text[at]); };
  const std::uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - i < std::size_t(extra)) return std::nullopt;
  for (int k = 0; k < extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (byte(i + k) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  i += extra;
  return value;
}

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(char16_t(c));
  } else {
    out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | c >> 6));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | c >> 12));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | c >> 18));
    out.push_back(char(0x80 | (c >> 12 & 0x3F)));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<std::u16string> Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = NextCodePoint(text, i);
    if (!c) return std::nullopt;
    AppendUtf16(*c, out);
  }
  return out;
}

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i).value_or(kReplacement);
    if constexpr (sizeof(wchar_t) == 2) {
      std::u16string units;
      AppendUtf16(c, units);
      out.append(units.begin(), units.end());
    } else {
      out.push_back(wchar_t(c));
    }
  }
  return out;
}

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = char32_t(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      c &= 0xFFFF;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && (char32_t(text[i + 1]) & 0xFC00) == 0xDC00) {
        c = 0x10000 + ((c - 0xD800) << 10) + ((char32_t(text[i + 1]) & 0xFFFF) - 0xDC00);
        ++i;
      }
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    AppendUtf8(c, out);
  }
  return out;
}

char16_t UpperForNameOrder(char16_t u) {
  if (u >= u'a' && u <= u'z') return char16_t(u - 0x20);
  if (u < 0x80) return u;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char16_t(u - 0x20);  // à-þ, not ÷
  if (u == 0xFF) return 0x178;                                         // ÿ
  if (u >= 0x100 && u <= 0x17F) {
    // Latin Extended-A pairs its letters upper then lower, with the run 0x139-0x148 and
    // 0x179-0x17E shifted by one.
    if (u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return u;
    const bool shifted = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    const bool lower = shifted ? (u & 1) == 0 : (u & 1) == 1;
    return lower ? char16_t(u - 1) : u;
  }
  if (u >= 0x3B1 && u <= 0x3CB && u != 0x3C2) return char16_t(u - 0x20);  // Greek α-ϋ, not final ς
  if (u == 0x3C2) return 0x3A3;
  if (u >= 0x430 && u <= 0x44F) return char16_t(u - 0x20);    // Cyrillic а-я
  if (u >= 0x450 && u <= 0x45F) return char16_t(u - 0x50);    // ѐ-џ
  if (u >= 0xFF41 && u <= 0xFF5A) return char16_t(u - 0x20);  // full-width a-z
  return u;
}

bool NameComesBefore(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = UpperForNameOrder(a[i]);
    const char16_t y = UpperForNameOrder(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace fw
