/*
 * Turns a view scale into pixel sizes, picks an X font for a target pixel size from a server's
 * list of XLFD names, and steps the scale through fixed zoom levels. treeMetrics clamps the scale
 * and derives every size through scaled, so the sizes grow together, and rowHeight combines them
 * with a font's height. chooseFont parses each name, keeps the nearest bitmap font and the
 * best-ranked scalable one, and then builds a request pattern for the winner.
 */
#include "project/TreeMetrics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace krv {

// Rounds to the nearest pixel and never gives 0: at scale 150, 9 gives (1350 + 50) / 100 = 14; at
// scale 20, 2 gives 90 / 100 = 0, raised to 1.
int TreeMetrics::scaled(int value) const { return std::max(1, (value * scale + 50) / 100); }

int TreeMetrics::rowHeight(int fontHeight) const {
  // The padding goes on the taller of icon and text: iconSize 16, padding 4 and a 15-pixel font
  // give max(20, 19) = 20.
  return std::max(iconSize + padding, fontHeight + padding);
}

TreeMetrics treeMetrics(int scale) {
  TreeMetrics m;
  // The scale is clamped before anything is derived, so each size comes from a scale in 20..800.
  m.scale = std::clamp(scale, kMinScale, kMaxScale);
  m.margin = m.scaled(6);
  m.boxSize = m.scaled(9);
  m.gap = m.scaled(4);
  m.iconSize = m.scaled(16);
  m.padding = m.scaled(4);
  // Below one and a half times, a one-pixel line is the thin line it always was.
  m.lineWidth = m.scale < 150 ? 0 : (m.scale + 50) / 100;
  m.dash = m.scaled(2);
  m.fontPixels = m.scaled(13);
  return m;
}

namespace {

// An XLFD name: "-foundry-family-weight-slant-setwidth-addstyle-pixels-points-resx-resy-
// spacing-averagewidth-registry-encoding", 14 fields.
struct FontName {
  std::array<std::string_view, 14> field;
  int pixels = -1;
  bool scalable = false;
};

std::optional<FontName> parseFontName(std::string_view name) {
  // A name must begin with a dash; anything else, including an empty string, is not an XLFD name.
  if (name.empty() || name[0] != '-') return std::nullopt;
  FontName f;
  size_t start = 1;
  for (size_t i = 0; i < f.field.size(); ++i) {
    size_t dash = name.find('-', start);
    bool last = i + 1 == f.field.size();
    // Every field but the 14th must end at a dash, and the 14th must run to the end, so names with
    // too few or too many dashes are rejected.
    if (last != (dash == std::string_view::npos)) return std::nullopt;
    f.field[i] = name.substr(start, last ? std::string_view::npos : dash - start);
    start = dash + 1;
  }
  std::string_view px = f.field[6];
  auto [p, ec] = std::from_chars(px.data(), px.data() + px.size(), f.pixels);
  // The pixel field must be a whole non-negative number, with nothing after it.
  if (ec != std::errc() || p != px.data() + px.size() || f.pixels < 0) return std::nullopt;
  // A scalable name has 0 in its pixel, point and average-width fields; a name with pixel size 0
  // that is not scalable cannot be asked for at any size.
  f.scalable = f.pixels == 0 && f.field[7] == "0" && f.field[11] == "0";
  if (f.pixels == 0 && !f.scalable) return std::nullopt;
  return f;
}

// The pattern that asks the server for f at pixels; the fields that follow from the size are
// left to the server.
std::string patternFor(const FontName& f, int pixels) {
  std::string out;
  // The first six fields, from foundry to add-style, are kept as listed; points, resolutions and
  // average width become wildcards.
  for (size_t i = 0; i < 6; ++i) out.append("-").append(f.field[i]);
  out += "-" + std::to_string(pixels) + "-*-*-*-";
  // Spacing is kept only for a scalable font, which is asked for at a new size.
  out.append(f.scalable ? f.field[10] : "*");
  out.append("-*-").append(f.field[12]).append("-").append(f.field[13]);
  return out;
}

// Scalable fonts of a plain weight are preferred, and among them the fixed-width ones, as the
// rows are drawn in a fixed-width font otherwise.
int scalableRank(const FontName& f) {
  std::string_view weight = f.field[2];
  bool plain = weight == "medium" || weight == "regular" || weight == "book";
  bool fixed = f.field[10] == "m" || f.field[10] == "c";
  // A lower rank is better: 0 for plain and fixed, 1 for plain and proportional, 2 for other
  // weights and fixed, 3 for the rest.
  return (plain ? 0 : 2) + (fixed ? 0 : 1);
}

}  // namespace

std::optional<std::string> chooseFont(std::span<const std::string> names, int targetPixels) {
  targetPixels = std::max(1, targetPixels);
  std::optional<FontName> bitmap, scalable;
  for (const std::string& name : names) {
    std::optional<FontName> f = parseFontName(name);
    if (!f) continue;
    if (f->scalable) {
      // The strict comparison keeps the first listed name among scalable fonts of equal rank.
      if (!scalable || scalableRank(*f) < scalableRank(*scalable)) scalable = f;
      continue;
    }
    if (!bitmap) {
      bitmap = f;
      continue;
    }
    int d = std::abs(f->pixels - targetPixels);
    int best = std::abs(bitmap->pixels - targetPixels);
    // A tie in distance goes to the smaller font: for a target of 14, 13 wins over 15.
    if (d < best || (d == best && f->pixels < bitmap->pixels)) bitmap = f;
  }
  // A bitmap is close enough within an eighth of the target: for 16, a 18-pixel font gives 2 * 8 =
  // 16 and is used, while a 19-pixel font gives 24 and yields to a listed scalable font.
  bool bitmapClose = bitmap && std::abs(bitmap->pixels - targetPixels) * 8 <= targetPixels;
  if (scalable && !bitmapClose) return patternFor(*scalable, targetPixels);
  // With no scalable font listed, the nearest bitmap is used at its own size, however far it is
  // from the target.
  if (bitmap) return patternFor(*bitmap, bitmap->pixels);
  return std::nullopt;
}

namespace {

constexpr int kZoomSteps[] = {20,  25,  33,  50,  67,  80,  100, 125,
                              150, 200, 250, 300, 400, 500, 600, 800};

}  // namespace

// From 90, zooming in gives 100 and zooming out gives 80; from a step such as 100 it moves to the
// next step, 125 or 80; at 800 or 20 it stays at that end.
int zoomedScale(int scale, bool in) {
  scale = std::clamp(scale, kMinScale, kMaxScale);
  if (in) {
    for (int step : kZoomSteps)
      if (step > scale) return step;
    return kMaxScale;
  }
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < scale) return *it;
  return kMinScale;
}

}  // namespace krv
