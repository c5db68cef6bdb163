// Reading a report-view list view of another process (texts and image): the buffers the control
// fills are taken in the other process and read back. Header-only. The list view reader needs the same pointer size in both processes.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win/handles.h"

namespace fw_e2e {

// Owns one block of read-write memory in the process that a window belongs to. A message that
// carries a pointer needs an address valid in the process handling it, so the structure and its
// text go there. Copying is ruled out because two owners would free the same block.
class RemoteBuffer {
 public:
  // Does not throw or report when the process cannot be opened or the allocation fails; m_address
  // then stays null, so check IsValid() before use.
  RemoteBuffer(HWND window, size_t size) : m_size(size) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    m_process.Reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (m_process)
      m_address = ::VirtualAllocEx(m_process.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    // MEM_RELEASE requires size 0 and frees the whole block. The process handle is still open
    // here, as members go only after this body.
    if (m_address) ::VirtualFreeEx(m_process.Get(), m_address, 0, MEM_RELEASE);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool IsValid() const { return m_address != nullptr; }
  // The result is meaningful only in the other process; never dereference it here.
  char* Address(size_t offset = 0) const { return static_cast<char*>(m_address) + offset; }
  bool Write(size_t offset, const void* data, size_t size) const {
    SIZE_T written = 0;
    return ::WriteProcessMemory(m_process.Get(), Address(offset), data, size, &written) && written == size;
  }
  // Takes a full remote address, unlike Write, which takes an offset. A partial copy counts as
  // failure in both.
  bool Read(const void* remote, void* data, size_t size) const {
    SIZE_T read = 0;
    return ::ReadProcessMemory(m_process.Get(), remote, data, size, &read) && read == size;
  }

 private:
  fw::KernelHandle m_process;
  void* m_address = nullptr;
  size_t m_size;
};

struct RemoteListViewRow {
  std::vector<std::wstring> cells;
  int image = -99;
  UINT state = 0;  // LVIS_SELECTED, LVIS_FOCUSED
};

// Every row of a report-view list view with `columns` columns; nothing if the other process
// cannot be read.
inline std::optional<std::vector<RemoteListViewRow>> ReadListViewRows(HWND list, int columns) {
  constexpr size_t kTextChars = 512;
  // One block serves all cells: the LVITEMW at offset 0, the text right behind it.
  RemoteBuffer buffer(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!buffer.IsValid()) return std::nullopt;
  char* remoteText = buffer.Address(sizeof(LVITEMW));
  std::vector<RemoteListViewRow> rows;
  const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RemoteListViewRow row;
    for (int column = 0; column < columns; ++column) {
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = reinterpret_cast<wchar_t*>(remoteText);
      item.cchTextMax = static_cast<int>(kTextChars);
      const wchar_t empty = 0;
      // The text is emptied first, so a cell the control leaves unwritten cannot show the previous
      // cell's text.
      if (!buffer.Write(0, &item, sizeof(item)) || !buffer.Write(sizeof(LVITEMW), &empty, sizeof(empty)))
        return std::nullopt;
      ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(buffer.Address()));
      wchar_t text[kTextChars] = {};
      if (!buffer.Read(remoteText, text, sizeof(text))) return std::nullopt;
      // Keeps the string terminated; longer cells are cut to 511 characters.
      text[kTextChars - 1] = 0;
      row.cells.emplace_back(text);
    }
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_STATE;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // LVM_GETITEMW takes the row from the structure, whereas LVM_GETITEMTEXTW above takes it from
    // wParam.
    item.iItem = i;
    if (!buffer.Write(0, &item, sizeof(item))) return std::nullopt;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.Address()));
    if (!buffer.Read(buffer.Address(), &item, sizeof(item))) return std::nullopt;
    row.image = item.iImage;
    row.state = item.state;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace fw_e2e
