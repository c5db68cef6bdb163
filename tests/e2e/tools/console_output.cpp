/*
 * Turns each wide line into UTF-8 bytes and writes it with a newline to stdout or stderr, while
 * Quoted escapes text so that it fits on one line.
 */
#include "console_output.h"

#include "window_text.h"

#include <cstdio>

namespace fw_walk {

namespace {

void Write(FILE* stream, const std::wstring& line) {
  const std::string bytes = fw_e2e::ToUtf8(line) + "\n";
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Flushed per line, so output already printed survives if the tool is ended early.
  std::fflush(stream);
}

}  // namespace

void PrintLine(const std::wstring& line) { Write(stdout, line); }
void PrintError(const std::wstring& line) { Write(stderr, line); }

std::wstring Quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'"':
        out += L"\\\"";
        break;
      // Doubled so that a backslash followed by n reads differently from an escaped line break.
      case L'\\':
        out += L"\\\\";
        break;
      case L'\r':
        out += L"\\r";
        break;
      case L'\n':
        out += L"\\n";
        break;
      case L'\t':
        out += L"\\t";
        break;
      default:
        out += c;
    }
  }
  return out + L"\"";
}

}  // namespace fw_walk
