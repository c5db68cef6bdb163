#include "journal/journal_line.h"

#include <cstdio>
#include <cstdlib>

namespace fw {
namespace {

void AppendClean(std::string& out, std::string_view value) {
  for (const char c : value) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
}

}  // namespace

std::string FormatJournalLine(std::string_view stamp, std::string_view kind, const JournalFields& fields) {
  std::string line;
  AppendClean(line, stamp);
  line += '\t';
  AppendClean(line, kind);
  for (const auto& [name, value] : fields) {
    line += '\t';
    AppendClean(line, name);
    line += '=';
    AppendClean(line, value);
  }
  line += "\r\n";
  return line;
}

std::string FormatSystemErrorField(std::uint32_t error, std::string_view systemMessage) {
  if (error == 0) return "0 no system error";
  std::string field = std::to_string(error);
  if (!systemMessage.empty()) field += " " + std::string(systemMessage);
  return field;
}

std::string_view JournalKeptTail(std::string_view content, std::size_t incoming, std::size_t cap) {
  if (content.size() + incoming <= cap) return content;
  const std::size_t keep = cap / 2;
  if (content.size() <= keep) return content;
  std::string_view tail = content.substr(content.size() - keep);
  // A line cut at its front is dropped whole; the tail may begin exactly at a line start.
  if (content[content.size() - keep - 1] == '\n') return tail;
  const std::size_t lineEnd = tail.find('\n');
  return lineEnd == std::string_view::npos ? std::string_view() : tail.substr(lineEnd + 1);
}

std::string FormatJournalStamp(int year, int month, int day, int hour, int minute, int second, int utcOffsetMinutes) {
  const char sign = utcOffsetMinutes < 0 ? '-' : '+';
  const int offset = std::abs(utcOffsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", year, month, day, hour, minute, second,
                sign, offset / 60, offset % 60);
  return text;
}

}  // namespace fw
