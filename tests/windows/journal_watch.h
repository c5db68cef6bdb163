// What the update journal gained while a test ran: the lines a tool run or an update appended.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "journal/update_journal.h"
#include "test_files.h"

namespace fw::test {

class JournalWatch {
 public:
  // The journal this process writes, or the one at `path`.
  explicit JournalWatch(std::wstring path = UpdateJournalPath())
      : m_path(std::move(path)), m_before(ReadText(m_path).size()) {}
  // The bytes appended since construction (all of the journal when it was cut down meanwhile).
  std::string Added() const {
    const std::string now = ReadText(m_path);
    return now.size() >= m_before ? now.substr(m_before) : now;
  }
  // True when one appended line holds every one of `parts`.
  bool HasLineWith(std::initializer_list<std::string> parts) const {
    return HasLineWith(std::vector<std::string>(parts));
  }
  bool HasLineWith(const std::vector<std::string>& parts) const {
    const std::string added = Added();
    for (std::size_t start = 0; start < added.size();) {
      std::size_t end = added.find('\n', start);
      if (end == std::string::npos) end = added.size();
      const std::string line = added.substr(start, end - start);
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) return true;
      start = end + 1;
    }
    return false;
  }

 private:
  std::wstring m_path;
  std::size_t m_before;
};

}  // namespace fw::test
