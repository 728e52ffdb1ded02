/*
 * Turns a system file's text into a SystemImage and back. Lines up to the one holding the header
 * tag form the preamble. After it, a line starting with '[' opens a section: [DIAGRAMS] lines go
 * to ImageBuilder::treeLine and other section lines to ImageBuilder::optionLine. The builder keeps
 * a stack of open ancestors, so tree lines must arrive in file order. writeSystemImage emits the
 * stored fields unchanged, with the diagram block placed before section diagramsAt.
 */
#include "project/compare/SystemImage.h"

#include <charconv>

#include "model/SystemFileWriter.h"
#include "model/TokenScanner.h"

namespace krv {
namespace {

constexpr std::string_view kHeaderTag = "KRV-SYSTEM-";
constexpr std::string_view kDiagrams = "[DIAGRAMS]";
constexpr int kModuleCode = 22;
constexpr int kGroupCode = 38;
constexpr int kBookmarkCode = 55;
constexpr int kInstanceBase = 1000;

// When from_chars finds no digits or the number overflows int, value keeps its 0; text after the
// digits is ignored, so "12x" gives 12.
int toInt(std::string_view field) {
  int value = 0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return value;
}

std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  TokenScanner scan(line);
  std::string_view raw;
  while (scan.nextRaw(&raw)) fields.emplace_back(raw);
  return fields;
}

bool isChapterType(int type) { return type == 23 || (type >= 42 && type <= 45); }
bool carriesDocName(int code) {
  int type = code % 100;
  return code < kInstanceBase && (type == 34 || type == 35 || (type >= 51 && type <= 53));
}

class ImageBuilder {
 public:
  explicit ImageBuilder(SystemImage* image) : image_(image) {}

  // stack_[i] is the index of the entry open at level i. A deeper level is clamped to
  // stack_.size(), so a 5 right after a level-1 entry becomes level 2, a child of that entry. A
  // shallower level cuts the stack, and a negative level reads as 0.
  void treeLine(std::string_view line) {
    TokenScanner scan(line);
    std::string_view levelText;
    if (!scan.nextRaw(&levelText)) return;
    int level = toInt(levelText);
    std::vector<std::string> fields = splitFields(scan.rest());
    if (fields.empty()) return;
    // A group reference line is not an entry: its fields wait in pendingGroup_ and attach to the
    // next entry line.
    if (toInt(fields[0]) == kGroupCode) {
      pendingGroup_ = joinFields(fields);
      return;
    }
    DocumentEntry entry;
    entry.level = level < 0 ? 0 : level;
    if (static_cast<size_t>(entry.level) > stack_.size())
      entry.level = static_cast<int>(stack_.size());
    stack_.resize(static_cast<size_t>(entry.level));
    entry.parent = stack_.empty() ? -1 : stack_.back();
    entry.fields = std::move(fields);
    entry.group = std::move(pendingGroup_);
    pendingGroup_.clear();
    fillIdentity(entry);
    // The index is taken before push_back, so it is the new entry's position in documents.
    stack_.push_back(static_cast<int>(image_->documents.size()));
    image_->documents.push_back(std::move(entry));
  }

  // Splits at the first '=', or at the first blank in [DRIVES]. With no split point the whole line
  // becomes a key without value. The separator itself is dropped and both halves are trimmed.
  void optionLine(Section& section, std::string_view line) {
    SectionLine out;
    size_t cut = section.separator() == '=' ? line.find('=') : line.find_first_of(" \t");
    // A quoted [DRIVES] key is read as one token, so a blank inside its quotes does not split it;
    // the cut falls just after the token, or nowhere if the token fills the line.
    if (section.separator() == ' ' && !line.empty() && line[0] == '"') {
      TokenScanner scan(line);
      std::string_view raw;
      (void)scan.nextRaw(&raw);
      cut = raw.size() < line.size() ? raw.size() : std::string_view::npos;
    }
    if (cut == std::string_view::npos) {
      out.key = std::string(line);
      out.hasValue = false;
    } else {
      out.key = std::string(trimView(line.substr(0, cut)));
      out.value = std::string(trimView(line.substr(cut + 1)));
    }
    // Only a valued key is overwritten in place, and it keeps its first position; valueless keys
    // are appended again even when repeated.
    for (SectionLine& existing : section.lines) {
      if (existing.key == out.key && existing.hasValue && out.hasValue) {
        existing.value = std::move(out.value);  // a later key overwrites, as the reader does
        return;
      }
    }
    section.lines.push_back(std::move(out));
  }

 private:
  static std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) {
      if (!out.empty()) out += ' ';
      out += f;
    }
    return out;
  }

  static void fillIdentity(DocumentEntry& entry) {
    entry.code = toInt(entry.fields[0]);
    entry.type = identityType(entry.code);
    entry.name = entry.fields.size() > 1 ? unquotedField(entry.fields[1]) : "";
    // Instance and module lines have no file; "-" and "%unconnected%" also give "".
    bool hasFile = entry.code < kInstanceBase && entry.code != kModuleCode;
    entry.file = hasFile && entry.fields.size() > 2 ? identityFile(entry.fields[2]) : "";
  }

  SystemImage* image_;
  std::vector<int> stack_;
  std::string pendingGroup_;
};

}  // namespace

// Instance lines (code 1000 and up) hold only code, name and details. Module and bookmark lines
// add file and flags. Every other line also has the time stamp at 4 and the link lists at 6 and 7,
// so code 123 at index 6 is kLinks0.
FieldRole DocumentEntry::role(size_t index) const {
  if (index == 0) return FieldRole::kCode;
  if (index == 1) return FieldRole::kName;
  if (code >= kInstanceBase) return FieldRole::kDetail;
  if (index == 2) return FieldRole::kFile;
  if (index == 3) return FieldRole::kFlags;
  if (code == kModuleCode || code == kBookmarkCode) return FieldRole::kDetail;
  if (index == 4) return FieldRole::kTimeStamp;
  if (index == 6) return FieldRole::kLinks0;
  if (index == 7) return FieldRole::kLinks1;
  return FieldRole::kDetail;
}

std::string DocumentEntry::fieldLabel(size_t index) const {
  if (index == 0) return "virtuality";
  if (code >= kInstanceBase) {
    if (index == 2) return "first instance text";
    if (index == 3) return "second instance text";
    return "instance flag";
  }
  if (code == kModuleCode) return "module text";
  if (code == kBookmarkCode) return "bookmark field";
  // The last two digits pick the label: 145 is a chapter type, 31 gives "page name", and 134 gives
  // "document name" because carriesDocName holds for it.
  if (index == 5) {
    if (isChapterType(code % 100)) return "chapter number";
    if (code % 100 == 16 || code % 100 == 18 || code % 100 >= 31)
      return carriesDocName(code) ? "document name" : "page name";
    return "document name";
  }
  return "field " + std::to_string(index + 1);
}

std::string DocumentEntry::label() const { return std::to_string(type) + " " + name; }

const SectionLine* Section::find(std::string_view key) const {
  for (const SectionLine& line : lines)
    if (line.key == key) return &line;
  return nullptr;
}

const Section* SystemImage::section(std::string_view name) const {
  for (const Section& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

bool parseSystemImage(std::string_view text, SystemImage* image, std::string* err) {
  *image = SystemImage{};
  ImageBuilder builder(image);
  bool header = false;
  bool diagramsSeen = false;
  Section* current = nullptr;
  bool inDiagrams = false;
  forEachLine(text, [&](std::string_view raw) {
    std::string_view line = trimView(raw);
    if (line.empty()) return;
    if (!header) {
      image->preamble.emplace_back(line);
      header = line.find(kHeaderTag) != std::string_view::npos;
      return;
    }
    // A repeated section name reopens the earlier section, and a second [DIAGRAMS] continues the
    // same tree. current is reset here because adding a section can move the vector's elements.
    if (line[0] == '[') {
      inDiagrams = line == kDiagrams;
      current = nullptr;
      if (inDiagrams) {
        if (!diagramsSeen) image->diagramsAt = image->sections.size();
        diagramsSeen = true;
        return;
      }
      for (Section& s : image->sections)
        if (s.name == line) current = &s;
      if (!current) {
        image->sections.push_back(Section{std::string(line), {}});
        current = &image->sections.back();
      }
      return;
    }
    // Lines between the header and the first section are dropped.
    if (inDiagrams)
      builder.treeLine(line);
    else if (current)
      builder.optionLine(*current, line);
  });
  // On failure every nonblank line sits in the preamble, because the header was never found.
  if (!header) {
    *err = "Unrecognized file format: KRV-SYSTEM-* tag not present.";
    return false;
  }
  if (!diagramsSeen) image->diagramsAt = image->sections.size();
  return true;
}

// The diagram block is written once, either before section diagramsAt or after the last section,
// so an image without documents still gets its [DIAGRAMS] header. Each group reference is written
// before its entry, at the same level.
std::string writeSystemImage(const SystemImage& image) {
  std::string out;
  for (const std::string& line : image.preamble) out.append(line).push_back('\n');
  auto diagrams = [&] {
    out.append(kDiagrams).push_back('\n');
    for (const DocumentEntry& d : image.documents) {
      std::string level = std::to_string(d.level);
      if (!d.group.empty()) out.append(level).append(" ").append(d.group).push_back('\n');
      out.append(level);
      for (const std::string& f : d.fields) out.append(" ").append(f);
      out.push_back('\n');
    }
  };
  for (size_t i = 0; i < image.sections.size(); ++i) {
    if (i == image.diagramsAt) diagrams();
    const Section& s = image.sections[i];
    out.append(s.name).push_back('\n');
    for (const SectionLine& line : s.lines) {
      out.append(line.key);
      if (line.hasValue) out.append(1, s.separator()).append(line.value);
      out.push_back('\n');
    }
  }
  if (image.diagramsAt >= image.sections.size()) diagrams();
  return out;
}

// 1234 gives 1034 and 134 gives 34; negative codes pass through.
int identityType(int code) {
  if (code >= kInstanceBase) return kInstanceBase + (code - kInstanceBase) % 100;
  return code < 0 ? code : code % 100;
}

std::string identityFile(std::string_view field) {
  std::string file = unquotedField(field);
  if (file == "%unconnected%" || file == "-") file.clear();
  return file;
}

std::string unquotedField(std::string_view field) {
  TokenScanner scan(field);
  std::string out;
  (void)scan.nextString(&out);
  return out;
}

std::string quotedField(std::string_view text, bool force) {
  std::string out;
  appendQuoted(out, text, force);
  return out;
}

// After unquoting, each cut at "', '" leaves the closing quote on the piece before (cut + 1) and
// the opening quote on the rest (cut + 3), so 'a', 'b' gives 'a' and 'b'. An empty field gives no
// targets.
std::vector<std::string> splitLinkList(std::string_view field) {
  std::string text = unquotedField(field);
  std::vector<std::string> targets;
  std::string_view rest = trimView(text);
  constexpr std::string_view kBetween = "', '";
  while (!rest.empty()) {
    size_t cut = rest.find(kBetween);
    if (cut == std::string_view::npos) {
      targets.emplace_back(rest);
      break;
    }
    targets.emplace_back(rest.substr(0, cut + 1));
    rest.remove_prefix(cut + 3);
  }
  return targets;
}

std::string joinLinkList(const std::vector<std::string>& targets) {
  std::string text;
  for (const std::string& t : targets) {
    if (!text.empty()) text += ", ";
    text += t;
  }
  return quotedField(text, true);
}

}  // namespace krv
