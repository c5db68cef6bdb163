#include "pe/resource_icons.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/little_endian.h"

namespace fw {
namespace {

constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionEntrySize = 40;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtGroupIcon = 14;
constexpr std::size_t kGroupHeaderSize = 6;  // GRPICONDIR
constexpr std::size_t kGroupEntrySize = 14;  // GRPICONDIRENTRY, the RT_ICON ID in its last two bytes

bool Fits(std::size_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}

struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// A span of the file: where an RVA's bytes start and how many of its section's bytes follow.
struct FileSpan {
  std::size_t offset;
  std::size_t available;
};

class PeImage {
 public:
  PeImage(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  // Reads the headers; false when they do not lie within the file or the magic is unknown.
  bool ReadHeaders() {
    if (!Fits(m_size, kPeOffsetField, 4)) return false;
    const std::uint64_t nt = ReadLe32(m_data + kPeOffsetField);
    if (!Fits(m_size, nt, 4 + kFileHeaderSize + 2) || ReadLe32(m_data + nt) != kPeSignature) return false;
    const std::uint16_t sectionCount = ReadLe16(m_data + nt + 4 + 2);
    const std::uint16_t optionalSize = ReadLe16(m_data + nt + 4 + 16);
    const std::uint64_t optional = nt + 4 + kFileHeaderSize;
    const std::uint16_t magic = ReadLe16(m_data + optional);
    // The data directories follow the fields that differ in width between the two layouts.
    std::uint64_t countField = 0;
    if (magic == kMagicPe32)
      countField = 92;
    else if (magic == kMagicPe32Plus)
      countField = 108;
    else
      return false;
    if (optionalSize < countField + 4 || !Fits(m_size, optional, optionalSize)) return false;
    const std::uint32_t directoryCount = ReadLe32(m_data + optional + countField);
    const std::uint64_t resourceEntry = countField + 4 + 8 * kResourceDirectoryIndex;
    if (directoryCount > kResourceDirectoryIndex && resourceEntry + 8 <= optionalSize)
      m_resourceRva = ReadLe32(m_data + optional + resourceEntry);

    const std::uint64_t table = optional + optionalSize;
    if (!Fits(m_size, table, std::uint64_t(sectionCount) * kSectionEntrySize)) return false;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
      const std::uint8_t* entry = m_data + table + std::size_t(i) * kSectionEntrySize;
      m_sections.push_back({ReadLe32(entry + 12), ReadLe32(entry + 16), ReadLe32(entry + 20)});
    }
    return true;
  }

  std::uint32_t ResourceRva() const { return m_resourceRva; }

  // The section whose raw data holds the RVA gives its file offset; the span ends with that
  // raw data or with the file, whichever comes first.
  std::optional<FileSpan> Map(std::uint32_t rva) const {
    for (const Section& s : m_sections) {
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
      const std::uint64_t offset = std::uint64_t(s.rawOffset) + (rva - s.virtualAddress);
      const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(s.rawOffset) + s.rawSize, m_size);
      if (offset >= end) return std::nullopt;
      return FileSpan{std::size_t(offset), std::size_t(end - offset)};
    }
    return std::nullopt;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::uint32_t m_resourceRva = 0;
  std::vector<Section> m_sections;
};

struct Patch {
  std::size_t offset;
  int image;
};

// One resource's bytes where they lie in the file.
struct DataSpan {
  std::size_t offset;
  std::uint32_t size;
};

using DirectoryEntries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The resource tree, read from its root directory; offsets inside it count from the root and
// must stay within the root's section.
class ResourceTree {
 public:
  ResourceTree(const std::uint8_t* data, const PeImage& pe, FileSpan root)
      : m_data(data), m_pe(pe), m_root(root), m_entryBudget(root.available / kDirectoryEntrySize) {}

  // The entries of the directory at `offset` (from the root), or nothing when it does not fit
  // or was reached before (a loop).
  std::optional<DirectoryEntries> Entries(std::uint32_t offset) {
    if (!m_visited.insert(offset).second) return std::nullopt;
    if (!Fits(m_root.available, offset, kDirectorySize)) return std::nullopt;
    const std::uint8_t* directory = m_data + m_root.offset + offset;
    const std::size_t count = std::size_t(ReadLe16(directory + 12)) + ReadLe16(directory + 14);
    // A sound tree's entries never overlap, so there cannot be more of them than fit in it.
    if (count > m_entryBudget) return std::nullopt;
    m_entryBudget -= count;
    if (!Fits(m_root.available, std::uint64_t(offset) + kDirectorySize, count * kDirectoryEntrySize))
      return std::nullopt;
    DirectoryEntries entries(count);
    const std::uint8_t* entry = directory + kDirectorySize;
    for (std::size_t i = 0; i < count; ++i, entry += kDirectoryEntrySize)
      entries[i] = {ReadLe32(entry), ReadLe32(entry + 4)};
    return entries;
  }

  // The bytes of every data entry below the one given (every language of a resource), in table
  // order, without recursion (a damaged tree may be deep). False when anything lies outside its
  // buffer or the tree loops.
  bool CollectData(std::uint32_t offsetToData, std::vector<DataSpan>& spans) {
    std::vector<std::uint32_t> pending{offsetToData};
    while (!pending.empty()) {
      const std::uint32_t next = pending.back();
      pending.pop_back();
      if (next & kHighBit) {
        auto entries = Entries(next & ~kHighBit);
        if (!entries) return false;
        for (auto it = entries->rbegin(); it != entries->rend(); ++it) pending.push_back(it->second);
        continue;
      }
      if (!Fits(m_root.available, next, kDataEntrySize)) return false;
      const std::uint8_t* entry = m_data + m_root.offset + next;
      const std::uint32_t size = ReadLe32(entry + 4);
      const auto bytes = m_pe.Map(ReadLe32(entry));
      if (!bytes || size > bytes->available) return false;
      spans.push_back({bytes->offset, size});
    }
    return true;
  }

  const std::uint8_t* Bytes(const DataSpan& span) const { return m_data + span.offset; }

 private:
  const std::uint8_t* m_data;
  const PeImage& m_pe;
  FileSpan m_root;
  std::size_t m_entryBudget;
  std::unordered_set<std::uint32_t> m_visited;
};

// The first entry of the root that is the ID entry of `type` (a named type has its high bit
// set, and an ID is its whole 32-bit value: 0x10003 is no icon type).
const std::pair<std::uint32_t, std::uint32_t>* FindType(const DirectoryEntries& types, std::uint32_t type) {
  for (const auto& entry : types)
    if (entry.first == type) return &entry;
  return nullptr;
}

// The RT_ICON IDs that the group data lists (GRPICONDIR: 6 bytes, then 14 bytes per image with
// the ID in its last two). False when the entries run past the data.
bool ReadGroupIds(const std::uint8_t* group, std::uint32_t size, std::vector<std::uint16_t>& ids) {
  if (size < kGroupHeaderSize) return false;
  const std::size_t count = ReadLe16(group + 4);
  if (count * kGroupEntrySize > size - kGroupHeaderSize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = ReadLe16(group + kGroupHeaderSize + i * kGroupEntrySize + 12);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return true;
}

// The RT_ICON IDs of the program icon: every language of the first group. Nothing when the
// program has no group, or it is damaged (`damaged` then says which).
std::optional<std::vector<std::uint16_t>> ProgramIconIds(ResourceTree& tree, const DirectoryEntries& types,
                                                         bool& damaged) {
  damaged = true;
  const auto* groupType = FindType(types, kRtGroupIcon);
  if (!groupType) {
    damaged = false;
    return std::nullopt;
  }
  if (!(groupType->second & kHighBit)) return std::nullopt;
  const auto groups = tree.Entries(groupType->second & ~kHighBit);
  if (!groups) return std::nullopt;
  if (groups->empty()) {
    damaged = false;
    return std::nullopt;
  }
  std::vector<DataSpan> languages;
  if (!tree.CollectData(groups->front().second, languages)) return std::nullopt;
  std::vector<std::uint16_t> ids;
  for (const DataSpan& group : languages)
    if (!ReadGroupIds(tree.Bytes(group), group.size, ids)) return std::nullopt;
  damaged = false;
  return ids;
}

void WriteImage(std::uint8_t* at, const CIcoFile::Image& image) {
  for (const std::vector<std::uint8_t>* part : {&image.header, &image.xorBits, &image.andBits}) {
    if (!part->empty()) std::memcpy(at, part->data(), part->size());
    at += part->size();
  }
}

}  // namespace

IconPatchResult ReplaceIconImages(std::uint8_t* exe, std::size_t size, const CIcoFile& icons) {
  IconPatchResult result;
  PeImage pe(exe, size);
  if (!pe.ReadHeaders()) return result;
  if (pe.ResourceRva() == 0) {
    result.status = IconPatchStatus::kNoResources;
    return result;
  }
  const auto root = pe.Map(pe.ResourceRva());
  if (!root) return result;

  ResourceTree tree(exe, pe, *root);
  const auto types = tree.Entries(0);
  if (!types) return result;
  const auto* iconType = FindType(*types, kRtIcon);
  if (!iconType) {
    result.status = IconPatchStatus::kNoIcons;
    return result;
  }
  if (!(iconType->second & kHighBit)) return result;
  const auto iconIds = tree.Entries(iconType->second & ~kHighBit);
  if (!iconIds) return result;

  bool damaged = false;
  const auto programIds = ProgramIconIds(tree, *types, damaged);
  if (damaged) return result;
  // Every image is read, those of the other groups too: a damaged tree is refused as a whole.
  std::vector<std::pair<std::uint32_t, std::vector<DataSpan>>> images;
  for (const auto& [name, offset] : *iconIds) {
    images.push_back({name, {}});
    if (!tree.CollectData(offset, images.back().second)) return result;
  }
  if (!programIds) {
    result.status = IconPatchStatus::kNoIcons;
    return result;
  }

  std::vector<Patch> patches;
  for (const std::uint16_t id : *programIds) {
    // A named RT_ICON entry (high bit) is never an ID a group lists.
    const auto image = std::find_if(images.begin(), images.end(), [&](const auto& i) { return i.first == id; });
    if (image == images.end()) continue;
    bool shapeKept = false;
    for (const DataSpan& language : image->second) {
      if (language.size < kBitmapInfoHeaderSize) continue;  // holds no image header: left alone
      const IconImageHeader header = ReadIconImageHeader(exe + language.offset);
      // A PNG-compressed image reads as a huge bitmap that no .ico image can replace.
      if (!shapeKept && header.biWidth < kSkipWidth && header.biHeight < kSkipHeight) {
        result.programIconImages.push_back({header.biWidth, header.biHeight, header.biBitCount});
        shapeKept = true;
      }
      const int match = icons.FindImage(header.biWidth, header.biHeight, header.biBitCount);
      // An .ico image larger than the resource (a longer colour table) is not written.
      if (match >= 0 && icons.GetImage(match).ResourceSize() <= language.size)
        patches.push_back({language.offset, match});
    }
  }
  for (const Patch& patch : patches) WriteImage(exe + patch.offset, icons.GetImage(patch.image));
  result.status = IconPatchStatus::kPatched;
  result.nReplaced = int(patches.size());
  return result;
}

}  // namespace fw
