// The table of archives that other tools wrote (tests/peers/zip_peers.py make-table): its rows as
// table.txt lists them, read by the in-process unpacking test and the updaters' end-to-end runs.
#pragma once
#include <string>
#include <vector>

#include "test_files.h"

namespace fw::test {

struct PeerRow {
  std::string name;
  std::string refusal;  // the words the tool's refusal holds; empty: unpacked as Info-ZIP unpacks it
};

inline std::vector<PeerRow> ReadPeerTable(const std::wstring& folder) {
  std::vector<PeerRow> rows;
  const std::string text = ReadText(folder + L"\\table.txt");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string outcome = line.substr(tab + 1);
    rows.push_back({line.substr(0, tab), outcome == "unpacked" ? "" : outcome});
  }
  return rows;
}

}  // namespace fw::test
