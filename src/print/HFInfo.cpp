/*
 * Parses header and footer description files into items and draws them onto pages. parse reads the
 * text line by line and looks up the first word in kKeywords. It then reads whole-millimetre
 * coordinates and builds a shared HFItem subclass. Each item goes to the first-page list, the
 * other-page list or both, as the latest IFFIRST, IFNOTFIRST or ENDIF says. When drawn, items turn
 * millimetres into tenths and negate y, so the area's top edge is 0. HFText fills in its fields
 * through expandHFText at draw time, so one parsed file serves every page.
 */
#include "print/HFInfo.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "app/StringCatalog.h"

namespace krv {

namespace {

// keywordCode searches this table in order and matches case-sensitively, so "box" counts as
// literal text; "3D" and "3d" share one code.
constexpr std::array<std::pair<std::string_view, int>, 26> kKeywords{{
    {"area", 1},        {"BOX", 2},         {"chaptername", 3}, {"chapternumber", 4},
    {"date", 5},        {"file", 6},        {"diagramname", 7}, {"diagramtype", 8},
    {"directory", 9},   {"double", 10},     {"ENDIF", 11},      {"EPSF", 12},
    {"#", 13},          {"filled", 14},     {"FRAME", 15},      {"IFFIRST", 16},
    {"IFNOTFIRST", 17}, {"mscpage", 18},    {"pagename", 19},   {"page", 20},
    {"plain", 21},      {"single", 22},     {"SEPARATOR", 23},  {"3D", 24},
    {"3d", 24},         {"totalpages", 25},
}};

// Names for the codes that parse and styleOf test; expandHFText matches the field codes by number.
enum Code : int {
  kBox = 2,
  kDouble = 10,
  kEndIf = 11,
  kEPSF = 12,
  kFilled = 14,
  kFrame = 15,
  kIfFirst = 16,
  kIfNotFirst = 17,
  kPlain = 21,
  kSingle = 22,
  kSeparator = 23,
  k3D = 24,
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits off the next blank-separated word of *rest.
std::string_view nextWord(std::string_view* rest) {
  // Leading blanks are skipped, and the remainder keeps the blank that ends the word. An all-blank
  // rest gives an empty word and an empty rest.
  std::size_t b = 0;
  while (b < rest->size() && isBlank((*rest)[b])) ++b;
  std::size_t e = b;
  while (e < rest->size() && !isBlank((*rest)[e])) ++e;
  std::string_view w = rest->substr(b, e - b);
  *rest = rest->substr(e);
  return w;
}

// A whole number of millimetres, clamped; false when word is none.
bool readCoordinate(std::string_view word, int* out) {
  // Words over 64 bytes are refused before copying, and trailing characters such as "12mm" fail
  // the end check. Values out of range are clamped, so 20000 becomes 10000.
  if (word.empty() || word.size() > 64) return false;
  std::string s(word);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0') return false;
  v = std::clamp<long long>(v, -HFInfo::kMaxCoordinate, HFInfo::kMaxCoordinate);
  *out = static_cast<int>(v);
  return true;
}

// Fills the slots of out in order and stops at the first missing or bad word.
bool readCoordinates(std::string_view* rest, std::span<int> out) {
  for (int& v : out)
    if (!readCoordinate(nextWord(rest), &v)) return false;
  return true;
}

// Only the five style keywords are accepted; any other word, including an empty one, gives
// fallback.
int styleOf(std::string_view word, int fallback) {
  int code = HFInfo::keywordCode(word);
  if (code == kSingle || code == kDouble || code == k3D || code == kFilled || code == kPlain)
    return code;
  return fallback;
}

// For example, (10, 5, 30, 20) gives x 100, y -200, width 200 and height 150. The rectangle's y is
// its lower edge, and it reaches up to -50.
PrintRect areaRect(int x1, int y1, int x2, int y2) {
  // Millimetres down from the top become tenths up from the area's top edge.
  return PrintRect{std::min(x1, x2) * 10, -std::max(y1, y2) * 10, std::abs(x2 - x1) * 10,
                   std::abs(y2 - y1) * 10};
}

// Only regular files count, so a directory that has the EPS file's name is not picked.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int HFInfo::keywordCode(std::string_view word) {
  for (const auto& [name, code] : kKeywords)
    if (name == word) return code;
  return kLiteral;
}

class HFInfo::HFBox final : public HFItem {
 public:
  // depth_ is the larger y, the point furthest down; HFInfo::height uses it.
  HFBox(int x1, int y1, int x2, int y2, int shade)
      : r_(areaRect(x1, y1, x2, y2)), depth_(std::max(y1, y2)), shade_(shade) {}
  void draw(PrintDrawable& out, const HFFields&) const override {
    // A shade of 50 or more draws dark, and anything lower draws light.
    out.shadedBox(r_, shade_ >= 50 ? Shade::kDark : Shade::kLight);
  }
  int depth() const override { return depth_; }

 private:
  PrintRect r_;
  int depth_;
  int shade_;
};

class HFInfo::HFFrame final : public HFItem {
 public:
  HFFrame(int x1, int y1, int x2, int y2, int style)
      : r_(areaRect(x1, y1, x2, y2)), depth_(std::max(y1, y2)), style_(style) {}
  void draw(PrintDrawable& out, const HFFields&) const override {
    switch (style_) {
      case kFilled:
        out.rectangle(r_, FillMode::kFillAndOutline, Rgb{0.9, 0.9, 0.9});
        break;
      case kDouble:
        out.rectangle(r_, FillMode::kOutline, kBlack);
        // The inner frame is inset 10 tenths on every side. It is drawn only when both sides
        // exceed 20, so its size stays positive.
        if (r_.width > 20 && r_.height > 20)
          out.rectangle(PrintRect{r_.x + 10, r_.y + 10, r_.width - 20, r_.height - 20},
                        FillMode::kOutline, kBlack);
        break;
      case k3D:
        out.rectangle(r_, FillMode::kOutline, kBlack);
        // The shadow is offset 10 tenths right and down, running along the bottom edge and then up
        // the right side.
        out.line(r_.x + 10, r_.y - 10, r_.x + r_.width + 10, r_.y - 10);
        out.line(r_.x + r_.width + 10, r_.y - 10, r_.x + r_.width + 10, r_.y + r_.height - 10);
        break;
      default:
        out.rectangle(r_, FillMode::kOutline, kBlack);
        break;
    }
  }
  int depth() const override { return depth_; }

 private:
  PrintRect r_;
  int depth_;
  int style_;
};

class HFInfo::HFSeparator final : public HFItem {
 public:
  HFSeparator(int x1, int y, int x2, int style) : x1_(x1), y_(y), x2_(x2), style_(style) {}
  void draw(PrintDrawable& out, const HFFields&) const override {
    int y = -y_ * 10;
    out.line(x1_ * 10, y, x2_ * 10, y);
    if (style_ == kDouble || style_ == k3D) out.line(x1_ * 10, y - 8, x2_ * 10, y - 8);
    if (style_ == kFilled)
      out.rectangle(PrintRect{std::min(x1_, x2_) * 10, y - 8, std::abs(x2_ - x1_) * 10, 8},
                    FillMode::kFill, kBlack);
  }
  int depth() const override { return y_; }

 private:
  int x1_, y_, x2_, style_;
};

class HFInfo::HFEPSF final : public HFItem {
 public:
  HFEPSF(int x, int y, std::string path) : x_(x), y_(y), path_(std::move(path)) {}
  void draw(PrintDrawable& out, const HFFields&) const override {
    std::string err;
    // A file that cannot be read is left out; the page is still printed.
    (void)out.includeEPS(path_, x_ * 10, -y_ * 10, &err);
  }
  int depth() const override { return y_; }

 private:
  int x_, y_;
  std::string path_;
};

class HFInfo::HFText final : public HFItem {
 public:
  HFText(int x, int y, std::string text) : x_(x), y_(y), text_(std::move(text)) {}
  void draw(PrintDrawable& out, const HFFields& fields) const override {
    bool title = false;
    // Fields are filled per page; a "<#Title...>" field sets title, which picks the title font.
    std::string s = expandHFText(text_, fields, &title);
    FontSpec before = out.font();
    const FontSpec& wanted = title ? fields.titleFont : fields.font;
    if (!(wanted == before)) out.setFont(wanted);
    int x = x_ * 10, y = -y_ * 10;
    int height = out.font().size;
    // The hint rectangle starts a third of the font size below the baseline. It is 1.5 sizes tall
    // and one size wider than the text.
    out.text(x, y, s, PrintRect{x, y - height / 3, out.textWidth(s) + height, height * 3 / 2});
    // Restoring the previous font keeps it from leaking into the items drawn after this one.
    if (!(out.font() == before)) out.setFont(before);
  }
  int depth() const override { return y_; }

 private:
  int x_, y_;
  std::string text_;
};

// Only text up to the last complete <...> pair is scanned. With page text "3" and 12 pages, "Page
// <page> of <totalpages>" gives "Page 3 of 12". Words starting with '#' vanish, and unknown words
// such as "<x>" stay as written.
std::string expandHFText(std::string_view text, const HFFields& f, bool* title) {
  std::string out;
  *title = false;
  while (!text.empty()) {
    std::size_t open = text.find('<');
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;  // the rest is printed as it stands
    out.append(text.substr(0, open));
    std::string_view word = text.substr(open + 1, close - open - 1);
    std::string_view whole = text.substr(open, close - open + 1);
    text = text.substr(close + 1);
    if (!word.empty() && word[0] == '#') {
      if (word.starts_with("#Title")) *title = true;
      continue;
    }
    switch (HFInfo::keywordCode(word)) {
      case 3:
        out += f.chapterName;
        break;
      case 4:
        out += f.chapterNumber;
        break;
      case 5:
        out += f.date;
        break;
      case 6:
        out += f.file;
        break;
      case 7:
        out += f.diagramName;
        break;
      case 8:
        out += f.diagramType;
        break;
      case 9:
        out += f.directory;
        break;
      case 18:
        out += f.mscPage;
        break;
      case 19:
        out += f.pageName;
        break;
      case 20:
        out += f.page.text();
        break;
      case 25:
        out += std::to_string(f.totalPages);
        break;
      default:
        out.append(whole);
        break;
    }
  }
  out.append(text);
  return out;
}

bool HFInfo::parse(std::string_view text, const std::string& fileName,
                   const std::vector<std::string>& searchDirs, std::string* err) {
  // Both lists are emptied here, and fail empties them again, so a failed parse leaves no partial
  // items.
  first_.clear();
  other_.clear();
  bool toFirst = true, toOther = true;
  int lineNo = 0;
  auto fail = [&] {
    *err = formatMessage(1060, "%1:Error in line %2: missing coordinates",
                         {fileName, std::to_string(lineNo)});
    first_.clear();
    other_.clear();
    return false;
  };
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline is still read, and text becomes empty to end the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    // Lines that are too long are cut before any word is read.
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    std::string_view rest = line;
    std::string_view first = nextWord(&rest);
    // Blank lines are skipped but still counted in lineNo for error messages.
    if (first.empty()) continue;
    std::shared_ptr<const HFItem> item;
    int c[4] = {0, 0, 0, 0};
    switch (keywordCode(first)) {
      case kBox: {
        if (!readCoordinates(&rest, c)) return fail();
        int shade = 50;
        // A missing or bad shade falls back to 50, which is dark.
        if (!readCoordinate(nextWord(&rest), &shade)) shade = 50;
        item = std::make_shared<HFBox>(c[0], c[1], c[2], c[3], shade);
        break;
      }
      case kFrame:
        if (!readCoordinates(&rest, c)) return fail();
        item = std::make_shared<HFFrame>(c[0], c[1], c[2], c[3], styleOf(nextWord(&rest), kPlain));
        break;
      case kSeparator:
        // Separators take three coordinates: x1, y and x2.
        if (!readCoordinates(&rest, std::span<int>(c, 3))) return fail();
        item = std::make_shared<HFSeparator>(c[0], c[1], c[2], styleOf(nextWord(&rest), kSingle));
        break;
      case kEPSF: {
        if (!readCoordinates(&rest, std::span<int>(c, 2))) return fail();
        std::string_view name = nextWord(&rest);
        if (name.empty()) return fail();
        std::string path(name);
        // A relative name takes the first search directory that holds a regular file of that name.
        // If none does, the name stays as written.
        if (path[0] != '/')
          for (const std::string& dir : searchDirs)
            if (fileExists(dir + "/" + path)) {
              path = dir + "/" + path;
              break;
            }
        item = std::make_shared<HFEPSF>(c[0], c[1], path);
        break;
      }
      case kIfFirst:
        // Conditions do not nest: each one replaces the routing, and ENDIF sends items to both
        // lists again.
        toFirst = true, toOther = false;
        continue;
      case kIfNotFirst:
        toFirst = false, toOther = true;
        continue;
      case kEndIf:
        toFirst = toOther = true;
        continue;
      case kLiteral: {
        // A first word that is not a keyword is the x coordinate, so the line is read again from
        // its start.
        rest = line;
        if (!readCoordinates(&rest, std::span<int>(c, 2))) return fail();
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
        // A line that has coordinates but no text adds nothing.
        if (rest.empty()) continue;
        item = std::make_shared<HFText>(c[0], c[1], std::string(rest));
        break;
      }
      default:
        continue;  // a keyword that draws nothing by itself
    }
    // Outside any condition, the same item object is shared by both lists.
    if (toFirst) first_.push_back(item);
    if (toOther) other_.push_back(item);
  }
  return true;
}

// Only the first-page items count: a BOX from y 5 to 20 and text at y 12 give 20.
int HFInfo::height() const {
  int h = 0;
  for (const auto& item : first_) h = std::max(h, item->depth());
  return h;
}

void HFInfo::draw(PrintDrawable& out, bool firstPage, const HFFields& fields) const {
  // Items draw in file order, so later items paint over earlier ones.
  for (const auto& item : firstPage ? first_ : other_) item->draw(out, fields);
}

}  // namespace krv
