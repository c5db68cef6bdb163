// Builders of .ico files and small PE files with a resource tree, for the icon tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace fw::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline std::uint32_t GetU32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

struct IconImageShape {
  std::int32_t width;
  std::int32_t height;  // the icon's height; the header holds twice this
  std::uint16_t bitCount;
  std::uint32_t clrUsed = 0;
  std::uint32_t compression = 0;
  std::uint8_t fill = 0x11;  // every byte after the header
};

// Header, colour table, XOR and AND bitmaps of one icon image, by the stride rules.
inline Bytes MakeIconImage(const IconImageShape& s) {
  int colors = 0;
  switch (s.bitCount) {
    case 1:
      colors = 2;
      break;
    case 4:
    case 8:
      colors = s.clrUsed ? int(s.clrUsed) : 1 << s.bitCount;
      break;
    case 0:
    case 24:
      colors = int(s.clrUsed);
      break;
    case 16:
    case 32:
      colors = s.compression == 0 ? 0 : s.compression == 3 ? 3 : int(s.clrUsed);
      break;
  }
  const int xorStride = ((s.bitCount * s.width + 31) / 32) * 4;
  const int andStride = ((s.width + 31) / 32) * 4;
  Bytes b(40 + 4 * colors + s.height * xorStride + s.height * andStride, s.fill);
  std::fill(b.begin(), b.begin() + 40, 0);
  PutU32(b, 0, 40);
  PutU32(b, 4, std::uint32_t(s.width));
  PutU32(b, 8, std::uint32_t(s.height * 2));
  PutU16(b, 12, 1);
  PutU16(b, 14, s.bitCount);
  PutU32(b, 16, s.compression);
  PutU32(b, 32, s.clrUsed);
  return b;
}

// A PNG stream as it stands in an .ico: its signature reads as a huge width.
inline Bytes MakePngImage() {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  b.resize(96, 0x42);
  return b;
}

// An .ico: header, directory, then the images one behind the other, with `gaps[i]` bytes of
// padding after image i, which only the directory's offsets account for.
inline Bytes MakeIco(const std::vector<Bytes>& images, const std::vector<std::size_t>& gaps = {}) {
  Bytes b(6 + 16 * images.size(), 0);
  PutU16(b, 2, 1);
  PutU16(b, 4, std::uint16_t(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    PutU32(b, 6 + 16 * i + 8, std::uint32_t(images[i].size()));
    PutU32(b, 6 + 16 * i + 12, std::uint32_t(b.size()));
    b.insert(b.end(), images[i].begin(), images[i].end());
    b.insert(b.end(), i < gaps.size() ? gaps[i] : 0, 0xEE);
  }
  return b;
}

// A resource tree node: a directory when it has children, else a data entry with `data`.
struct ResNode {
  std::uint32_t name = 0;  // an ID, or the high bit with a name offset
  std::vector<ResNode> children;
  Bytes data;
  bool IsDirectory() const { return !children.empty(); }
};

// Lays a resource tree out as a section at `sectionRva`: directories first, then data entries,
// then the data. `dataOffsets` gets each data's offset in the section, in tree order.
inline Bytes BuildResourceSection(const ResNode& root, std::uint32_t sectionRva,
                                  std::vector<std::size_t>* dataOffsets) {
  std::map<const ResNode*, std::size_t> at;
  std::vector<const ResNode*> dirs, leaves;
  std::vector<const ResNode*> stack{&root};
  while (!stack.empty()) {
    const ResNode* n = stack.back();
    stack.pop_back();
    (n->IsDirectory() ? dirs : leaves).push_back(n);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
  }
  std::size_t cursor = 0;
  for (const ResNode* d : dirs) at[d] = cursor, cursor += 16 + 8 * d->children.size();
  for (const ResNode* l : leaves) at[l] = cursor, cursor += 16;
  std::map<const ResNode*, std::size_t> dataAt;
  for (const ResNode* l : leaves) {
    cursor = (cursor + 3) & ~std::size_t(3);
    dataAt[l] = cursor;
    if (dataOffsets) dataOffsets->push_back(cursor);
    cursor += l->data.size();
  }
  Bytes b(cursor, 0);
  for (const ResNode* d : dirs) {
    std::size_t named = 0;
    for (const ResNode& c : d->children) named += (c.name & 0x80000000u) ? 1 : 0;
    PutU16(b, at[d] + 12, std::uint16_t(named));
    PutU16(b, at[d] + 14, std::uint16_t(d->children.size() - named));
    for (std::size_t i = 0; i < d->children.size(); ++i) {
      const ResNode& c = d->children[i];
      PutU32(b, at[d] + 16 + 8 * i, c.name);
      PutU32(b, at[d] + 16 + 8 * i + 4, std::uint32_t(at[&c]) | (c.IsDirectory() ? 0x80000000u : 0));
    }
  }
  for (const ResNode* l : leaves) {
    PutU32(b, at[l], sectionRva + std::uint32_t(dataAt[l]));
    PutU32(b, at[l] + 4, std::uint32_t(l->data.size()));
    std::copy(l->data.begin(), l->data.end(), b.begin() + std::ptrdiff_t(dataAt[l]));
  }
  return b;
}

// Group icon data (GRPICONDIR) listing the given RT_ICON IDs; the directory's own size fields
// play no part in the patch.
inline Bytes GroupIconData(const std::vector<std::uint16_t>& ids) {
  Bytes b(6 + 14 * ids.size(), 0);
  PutU16(b, 2, 1);
  PutU16(b, 4, std::uint16_t(ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) PutU16(b, 6 + 14 * i + 12, ids[i]);
  return b;
}

struct IconGroup {
  std::uint32_t name;  // an ID, or the high bit with a name offset
  std::vector<std::uint16_t> ids;
};

// Icons as a linker lays them out: RT_ICON (3) with one ID per image from 1 up, each in the given
// languages, then RT_GROUP_ICON (14) with the groups in the order given. Without groups, one
// group (ID 1) lists every image: the program icon is all of them.
inline ResNode IconTree(const std::vector<Bytes>& images, std::vector<std::uint32_t> languages = {1033},
                        std::vector<IconGroup> groups = {}) {
  ResNode icons{3, {}, {}};
  for (std::size_t i = 0; i < images.size(); ++i) {
    ResNode id{std::uint32_t(i + 1), {}, {}};
    for (std::uint32_t language : languages) id.children.push_back({language, {}, images[i]});
    icons.children.push_back(id);
  }
  if (groups.empty()) {
    groups.push_back({1, {}});
    for (std::size_t i = 0; i < images.size(); ++i) groups[0].ids.push_back(std::uint16_t(i + 1));
  }
  ResNode groupType{14, {}, {}};
  for (const IconGroup& group : groups)
    groupType.children.push_back({group.name, {{1033, {}, GroupIconData(group.ids)}}, {}});
  ResNode root;
  root.children.push_back(icons);
  root.children.push_back(groupType);
  return root;
}

constexpr std::uint32_t kPeOffset = 0x40;
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionRaw = 0x200;

// A PE32 (magic 0x10B) or PE32+ (0x20B) file with one section holding the resource tree.
inline Bytes MakePe(std::uint16_t magic, const Bytes& section, bool withResourceDirectory = true) {
  const std::uint16_t optionalSize = magic == 0x20B ? 240 : 224;
  Bytes b(kSectionRaw + section.size(), 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutU32(b, 0x3C, kPeOffset);
  PutU32(b, kPeOffset, 0x00004550);
  PutU16(b, kPeOffset + 4, magic == 0x20B ? 0x8664 : 0x14C);
  PutU16(b, kPeOffset + 6, 1);
  PutU16(b, kPeOffset + 20, optionalSize);
  const std::size_t optional = kPeOffset + 24;
  PutU16(b, optional, magic);
  const std::size_t countField = magic == 0x20B ? 108 : 92;
  PutU32(b, optional + countField, 16);
  if (withResourceDirectory) {
    PutU32(b, optional + countField + 4 + 16, kSectionRva);
    PutU32(b, optional + countField + 4 + 20, std::uint32_t(section.size()));
  }
  const std::size_t table = optional + optionalSize;
  std::copy_n(".rsrc", 5, b.begin() + std::ptrdiff_t(table));
  PutU32(b, table + 8, std::uint32_t(section.size()));
  PutU32(b, table + 12, kSectionRva);
  PutU32(b, table + 16, std::uint32_t(section.size()));
  PutU32(b, table + 20, kSectionRaw);
  std::copy(section.begin(), section.end(), b.begin() + kSectionRaw);
  return b;
}

}  // namespace fw::test
