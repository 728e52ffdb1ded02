/*
 * Decodes the built-in XPM pictures into ARGB pixel arrays and hands them out, scaled, for tree
 * rows and the read-only marker. decodeXpm reads the header, maps each colour line's pixel
 * characters to a colour, then looks up every pixel of every row. scaledImage resizes by nearest
 * neighbour. decodedArray decodes each compiled-in picture once and keeps it in a process-wide map
 * guarded by a mutex and keyed by the array's address; rowIconImage chooses which array a row
 * uses. IconImages keeps its own cache of scaled copies on top of that.
 */
#include "project/TreeIcons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "model/DocumentTypes.h"

namespace krv {
namespace {

// The pictures are C source (XPM): each file holds one static array of strings.
#include "project/icons/bookmark.xpm"
#include "project/icons/brindlex.xpm"
#include "project/icons/chapter.xpm"
#include "project/icons/chapternumbered.xpm"
#include "project/icons/deploy.xpm"
#include "project/icons/diagram.xpm"
#include "project/icons/folder.xpm"
#include "project/icons/generic.xpm"
#include "project/icons/group.xpm"
#include "project/icons/header.xpm"
#include "project/icons/hmsc.xpm"
#include "project/icons/importer.xpm"
#include "project/icons/index.xpm"
#include "project/icons/instance.xpm"
#include "project/icons/link.xpm"
#include "project/icons/lock.xpm"
#include "project/icons/mip.xpm"
#include "project/icons/module.xpm"
#include "project/icons/more.xpm"
#include "project/icons/msc.xpm"
#include "project/icons/object.xpm"
#include "project/icons/page.xpm"
#include "project/icons/selection.xpm"
#include "project/icons/state.xpm"
#include "project/icons/text.xpm"
#include "project/icons/ttcn.xpm"

// Far above any row picture; keeps a broken header from asking for gigabytes.
constexpr int kMaxSide = 4096;
// Caps on the colour count and the characters per pixel, checked in readHeader.
constexpr int kMaxColours = 4096;
constexpr int kMaxCharsPerPixel = 4;

// Splits at any whitespace and returns views into line, so line must outlive the result.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole word must be a decimal int; "12px" or an empty word fails.
bool readInt(std::string_view word, int* value) {
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), *value);
  return ec == std::errc() && p == word.data() + word.size();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// #rgb, #rrggbb, #rrrgggbbb or #rrrrggggbbbb. Shorter forms give a component's high bits, as
// X reads them; the picture keeps eight bits of each, as a true-colour screen does.
std::optional<uint32_t> hexColour(std::string_view hex) {
  // The digits split into three equal parts, one for each component, so the count must be 3, 6, 9
  // or 12.
  if (hex.empty() || hex.size() % 3 != 0 || hex.size() > 12) return std::nullopt;
  size_t n = hex.size() / 3;
  uint32_t rgb = 0;
  for (size_t c = 0; c < 3; ++c) {
    unsigned value = 0;
    const char* end = hex.data() + (c + 1) * n;
    auto [p, ec] = std::from_chars(hex.data() + c * n, end, value, 16);
    if (ec != std::errc() || p != end) return std::nullopt;
    // Each component is moved to the top of 16 bits and its high byte is kept. #f0a gives 0xf0,
    // 0x00 and 0xa0, so 0xf000a0; #abcdef012 gives 0xab, 0xde and 0x01.
    unsigned wide = value << (16 - 4 * n);
    rgb = (rgb << 8) | (wide >> 8);
  }
  return rgb;
}

struct NamedColour {
  const char* name;
  uint32_t rgb;
};
// The names of the X colour database that pictures commonly use.
constexpr NamedColour kNamedColours[] = {
    {"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x00ff00},
    {"blue", 0x0000ff},  {"yellow", 0xffff00}, {"cyan", 0x00ffff},   {"magenta", 0xff00ff},
    {"gray", 0xbebebe},  {"grey", 0xbebebe},   {"orange", 0xffa500},
};

// The colour of a colour line's value: 0 for transparent, else opaque ARGB.
std::optional<uint32_t> colourValue(std::string_view value) {
  // "None", in any case, is fully transparent: alpha and colour are both 0.
  if (equalsNoCase(value, "None")) return 0u;
  std::optional<uint32_t> rgb;
  if (value.size() > 1 && value[0] == '#') rgb = hexColour(value.substr(1));
  // Names are tried only when no hex colour was read; either way the result gets alpha 0xff.
  for (const NamedColour& named : kNamedColours)
    if (!rgb && equalsNoCase(value, named.name)) rgb = named.rgb;
  if (!rgb) return std::nullopt;
  return 0xff000000u | *rgb;
}

// A colour line after its pixel characters: pairs of a context key (c colour, m mono, g4 and g
// grey, s symbolic name) and a value. The colour value is preferred, then grey, then mono.
std::optional<uint32_t> colourOfLine(std::string_view rest) {
  std::vector<std::string_view> w = words(rest);
  std::string_view best;
  int bestRank = 99;
  for (size_t i = 0; i + 1 < w.size(); i += 2) {
    // A lower rank wins: c beats g, g beats g4 and g4 beats m. Symbolic pairs are skipped, any
    // other key rejects the line, and an odd trailing word is ignored.
    int rank = w[i] == "c" ? 0 : w[i] == "g" ? 1 : w[i] == "g4" ? 2 : w[i] == "m" ? 3 : 99;
    if (w[i] == "s") continue;
    if (rank == 99) return std::nullopt;
    if (rank < bestRank) best = w[i + 1], bestRank = rank;
  }
  // A line with no usable key, such as one holding only an s pair, cannot be read.
  if (bestRank == 99) return std::nullopt;
  return colourValue(best);
}

// err may be null, as when decodedArray decodes the built-in pictures.
bool fail(std::string* err, std::string text) {
  if (err) *err = std::move(text);
  return false;
}

struct Header {
  int width = 0, height = 0, colours = 0, perPixel = 0;
};

// Up to seven header words allow for the four numbers, two hot-spot numbers and an extension word.
bool readHeader(std::span<const char* const> lines, Header* h, std::string* err) {
  if (lines.empty() || !lines[0]) return fail(err, "XPM data has no header");
  std::vector<std::string_view> w = words(lines[0]);
  // A hot spot may follow the four numbers, and an extension marker after it.
  if (w.size() < 4 || w.size() > 7 || !readInt(w[0], &h->width) || !readInt(w[1], &h->height) ||
      !readInt(w[2], &h->colours) || !readInt(w[3], &h->perPixel))
    return fail(err, "XPM header is not \"width height colours characters-per-pixel\"");
  if (h->width <= 0 || h->height <= 0 || h->width > kMaxSide || h->height > kMaxSide ||
      h->colours <= 0 || h->colours > kMaxColours || h->perPixel <= 0 ||
      h->perPixel > kMaxCharsPerPixel)
    return fail(err, "XPM header has a size out of range");
  // Checking the line count here lets decodeXpm index every colour line and row without further
  // bounds checks. For example, a 16 x 16 picture with 5 colours needs at least 1 + 5 + 16 = 22
  // lines.
  if (lines.size() < 1 + static_cast<size_t>(h->colours) + static_cast<size_t>(h->height))
    return fail(err, "XPM data ends before its last pixel row");
  return true;
}

}  // namespace

std::optional<PixelImage> decodeXpm(std::span<const char* const> lines, std::string* err) {
  Header h;
  if (!readHeader(lines, &h, err)) return std::nullopt;
  size_t perPixel = static_cast<size_t>(h.perPixel);
  // The keys are views into the caller's lines and are used only during this call. A colour line
  // that repeats earlier pixel characters overwrites that colour.
  std::unordered_map<std::string_view, uint32_t> colours;
  for (int i = 1; i <= h.colours; ++i) {
    // A null line is read as empty, and so fails below.
    std::string_view line = lines[static_cast<size_t>(i)] ? lines[static_cast<size_t>(i)] : "";
    std::optional<uint32_t> colour;
    // The line must be longer than its pixel characters to have any colour part.
    if (line.size() > perPixel) colour = colourOfLine(line.substr(perPixel));
    if (!colour) {
      fail(err, "XPM colour line " + std::to_string(i) + " cannot be read");
      return std::nullopt;
    }
    colours[line.substr(0, perPixel)] = *colour;
  }
  PixelImage image;
  image.width = h.width;
  image.height = h.height;
  // Pixels are appended row by row, so at(x, y) finds them at y*width+x.
  image.pixels.reserve(static_cast<size_t>(h.width) * static_cast<size_t>(h.height));
  for (int y = 0; y < h.height; ++y) {
    const char* row = lines[1 + static_cast<size_t>(h.colours) + static_cast<size_t>(y)];
    std::string_view line = row ? row : "";
    // Longer rows are accepted; characters past width*perPixel are ignored.
    if (line.size() < static_cast<size_t>(h.width) * perPixel) {
      fail(err, "XPM pixel row " + std::to_string(y + 1) + " is too short");
      return std::nullopt;
    }
    for (int x = 0; x < h.width; ++x) {
      auto it = colours.find(line.substr(static_cast<size_t>(x) * perPixel, perPixel));
      if (it == colours.end()) {
        fail(err, "XPM pixel row " + std::to_string(y + 1) + " uses an undefined colour");
        return std::nullopt;
      }
      image.pixels.push_back(it->second);
    }
  }
  return image;
}

PixelImage scaledImage(const PixelImage& image, int width, int height) {
  PixelImage out;
  // An empty source or a non-positive size yields an empty image.
  if (image.empty() || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Integer division maps every target pixel into the source. Scaling 16 to 24, x=23 reads
    // 23*16/24 = 15; scaling 16 to 8, x=3 reads 6, dropping every other column.
    int sy = static_cast<int>(static_cast<long>(y) * image.height / height);
    for (int x = 0; x < width; ++x)
      out.pixels.push_back(
          image.at(static_cast<int>(static_cast<long>(x) * image.width / width), sy));
  }
  return out;
}

namespace {

// Each picture decoded on first use and kept; a picture of ours that does not decode is a fault
// of the build, shown as an empty picture rather than a crash.
const PixelImage& decodedArray(const char* const* data, size_t lines) {
  // The map's nodes never move and nothing is erased, so returned references stay valid while
  // other pictures are added.
  static std::mutex mutex;
  static std::map<const char* const*, PixelImage> images;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, added] = images.try_emplace(data);
  // Decoding happens under the lock, so each picture is decoded once even with concurrent first
  // callers; a failed decode stores an empty picture.
  if (added) it->second = decodeXpm({data, lines}, nullptr).value_or(PixelImage{});
  return it->second;
}

// N is the array's length, taken from its type, so the decoder receives every line the array
// holds.
template <size_t N>
const PixelImage& decoded(const char* const (&data)[N]) {
  return decodedArray(data, N);
}

const PixelImage& documentImage(int picture) {
  // picture is read as a NodeKind; a value matching no case falls through to the checks below.
  switch (static_cast<NodeKind>(picture)) {
    case NodeKind::kMSC:
      return decoded(msc_xpm);
    case NodeKind::kHMSC:
      return decoded(hmsc_xpm);
    case NodeKind::kObject:
      return decoded(object_xpm);
    case NodeKind::kState:
      return decoded(state_xpm);
    case NodeKind::kDeploy:
      return decoded(deploy_xpm);
    case NodeKind::kTTCN:
      return decoded(ttcn_xpm);
    case NodeKind::kOText:
      return decoded(text_xpm);
    case NodeKind::kGeneric:
      return decoded(generic_xpm);
    case NodeKind::kSelection:
      return decoded(selection_xpm);
    case NodeKind::kArea:
      return decoded(chapter_xpm);
    case NodeKind::kHeader:
      return decoded(header_xpm);
    case NodeKind::kIndex:
      return decoded(index_xpm);
    case NodeKind::kImporter:
      return decoded(importer_xpm);
    case NodeKind::kMip:
      return decoded(mip_xpm);
    case NodeKind::kBrindlex:
      return decoded(brindlex_xpm);
    default:
      break;
  }
  // kArea plus 100 picks the numbered chapter picture; any other unmatched value gets the diagram
  // picture.
  if (picture == static_cast<int>(NodeKind::kArea) + 100) return decoded(chapternumbered_xpm);
  return decoded(diagram_xpm);
}

}  // namespace

const PixelImage& rowIconImage(IconClass iconClass, int picture) {
  switch (iconClass) {
    case IconClass::kDataModel:
      return documentImage(picture);
    case IconClass::kInstance:
      return decoded(instance_xpm);
    case IconClass::kLink:
      return decoded(link_xpm);
    case IconClass::kPage:
      return decoded(page_xpm);
    case IconClass::kMore:
      return decoded(more_xpm);
    case IconClass::kGroup:
      return decoded(group_xpm);
    case IconClass::kDirectory:
      return decoded(folder_xpm);
    case IconClass::kModule:
      return decoded(module_xpm);
    case IconClass::kBookmark:
      return decoded(bookmark_xpm);
  }
  // Reached for an iconClass value that no case above names.
  return decoded(diagram_xpm);
}

const PixelImage& readOnlyMarkerImage() { return decoded(lock_xpm); }

std::pair<int, int> readOnlyMarkerSize(int iconSize) {
  // Scales the marker with the icon: 16 gives 7 x 9, 32 gives 14 x 18 and 8 gives 3 x 4; max keeps
  // each side at least 1.
  return {std::max(1, 7 * iconSize / kIconSize), std::max(1, 9 * iconSize / kIconSize)};
}

const PixelImage& IconImages::icon(IconClass iconClass, int picture, int size) {
  // Row icons are square, size by size.
  return sized(rowIconImage(iconClass, picture), size, size);
}

const PixelImage& IconImages::marker(int iconSize) {
  auto [width, height] = readOnlyMarkerSize(iconSize);
  return sized(readOnlyMarkerImage(), width, height);
}

// The pictures at their own size are taken as they are.
const PixelImage& IconImages::sized(const PixelImage& source, int width, int height) {
  // A request at the source's own size returns the source itself and adds no cache entry.
  if (source.width == width && source.height == height) return source;
  // The cache key is the source's address and the width. The scaled copy is made on the first
  // request and reused after that, and unique_ptr keeps its address fixed.
  auto& slot = scaled_[{&source, width}];
  if (!slot) slot = std::make_unique<PixelImage>(scaledImage(source, width, height));
  return *slot;
}

}  // namespace krv
