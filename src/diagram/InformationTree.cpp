/*
 * Converts an SDL object's information sequence between three forms: the stored sequence, an
 * InformationTree of nested nodes with byte-valued attributes, and a line-based text form.
 * TreeReader and TreeWriter bridge the stored form through the input and output data-sequence
 * callbacks. formatInformationTree and parseInformationTree bridge the text form. The formatter
 * produces text the parser accepts: top-level attr lines come first, then node lines opened with
 * "{" and closed with "}". On every level, attributes come before child nodes, which is also the
 * order the writer emits.
 */
#include "diagram/InformationTree.h"

#include <charconv>
#include <cstdio>

#include "diagram/SDDataSequence.h"

namespace krv {
namespace {

// Builds the whole tree. attribute() stores the sequence's top-level attributes, and node()
// appends each node under its parent, reads that node's attributes and then descends into its
// children.
class TreeReader final : public SDInputDataSequence {
 public:
  TreeReader(SDLObject& object, InformationTree* tree) : SDInputDataSequence(object), tree_(tree) {}

 protected:
  bool attribute(int tag, std::span<const std::uint8_t> value) override {
    tree_->attributes.push_back({tag, {value.begin(), value.end()}});
    return true;
  }

  bool node(int type, std::int32_t id, int extra1, int extra2, int, void* parent) override {
    // A non-null parent is the InfoNode this reader passed to readChildren, so the new node joins
    // that node's children; null means a top-level node.
    auto& siblings = parent ? static_cast<InfoNode*>(parent)->children : tree_->nodes;
    siblings.push_back({type, id, extra1, extra2, {}, {}});
    InfoNode& n = siblings.back();
    // The node's attributes are read here directly and stored on the node itself, not on the tree.
    if (!expectAttributeListStart()) return false;
    for (;;) {
      bool atEnd = false;
      if (!atEndOfAttributes(&atEnd)) return false;
      if (atEnd) break;
      InfoAttribute a;
      if (!readAttribute(&a.tag, &a.value)) return false;
      n.attributes.push_back(std::move(a));
    }
    // Passing &n makes n the parent of the nodes read beneath it.
    return readChildren(&n);
  }

 private:
  InformationTree* tree_;
};

class TreeWriter final : public SDOutputDataSequence {
 public:
  TreeWriter(SDLObject& object, const InformationTree& tree)
      : SDOutputDataSequence(object), tree_(tree) {}

 protected:
  // Mirrors TreeReader: the top-level attribute list first, then each node as start, attribute
  // list, children and end.
  bool writeContents(std::string*) override {
    return writeAttributes(tree_.attributes) && writeNodes(tree_.nodes);
  }

 private:
  // Every level gets list start and end markers even with no attributes, because TreeReader::node
  // expects an attribute list start for each node.
  bool writeAttributes(const std::vector<InfoAttribute>& attributes) {
    if (!writeAttributeListStart()) return false;
    for (const InfoAttribute& a : attributes)
      if (!writeAttribute(a.tag, a.value)) return false;
    return writeAttributeListEnd();
  }

  bool writeNodes(const std::vector<InfoNode>& nodes) {
    for (const InfoNode& n : nodes) {
      if (!writeNodeStart(n.type, n.id, n.extra1, n.extra2) || !writeAttributes(n.attributes) ||
          !writeNodes(n.children) || !writeNodeEnd())
        return false;
    }
    return true;
  }

  const InformationTree& tree_;
};

// Printable ASCII plus newline and tab counts as text. Any other byte, such as a carriage return,
// forces hex output.
bool isPlainText(const std::vector<std::uint8_t>& value) {
  for (std::uint8_t b : value)
    if ((b < 0x20 || b > 0x7e) && b != '\n' && b != '\t') return false;
  return true;
}

// Puts a backslash before a quote or a backslash and writes newline and tab as \n and \t.
// LineParser::quotedValue undoes these escapes.
std::string quoted(const std::vector<std::uint8_t>& value) {
  std::string out = "\"";
  for (std::uint8_t b : value) {
    if (b == '"' || b == '\\') out += '\\';
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else {
      out += static_cast<char>(b);
    }
  }
  return out + "\"";
}

// Two lowercase digits per byte, high nibble first: {0x1f, 0xa0} gives "1fa0".
std::string hex(const std::vector<std::uint8_t>& value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : value) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// len is the value size plus 2, and parseAttribute checks the same relation. The int and short
// fields added for 4- and 2-byte values are only for reading; on input, text or hex takes
// precedence over them.
void formatAttribute(const InfoAttribute& a, const std::string& indent, std::string* out) {
  *out += indent + "attr " + std::to_string(a.tag) + " len=" + std::to_string(a.value.size() + 2);
  *out += isPlainText(a.value) ? " text=" + quoted(a.value) : " hex=" + hex(a.value);
  if (a.value.size() == 4) *out += " int=" + std::to_string(attributeInt32(a.value));
  if (a.value.size() == 2) *out += " short=" + std::to_string(attributeInt16(a.value));
  *out += '\n';
}

// Each node becomes a header line "node TYPE id=ID extra=E1,E2 {", then its attributes and
// children indented two more spaces, then a closing "}" line.
void formatNodes(const std::vector<InfoNode>& nodes, const std::string& indent, std::string* out) {
  for (const InfoNode& n : nodes) {
    *out += indent + "node " + std::to_string(n.type) + " id=" + std::to_string(n.id) +
            " extra=" + std::to_string(n.extra1) + "," + std::to_string(n.extra2) + " {\n";
    for (const InfoAttribute& a : n.attributes) formatAttribute(a, indent + "  ", out);
    formatNodes(n.children, indent + "  ", out);
    *out += indent + "}\n";
  }
}

// --- Parsing ---------------------------------------------------------------------------------

class LineParser {
 public:
  // Splits one line into blank-separated fields. pos_ only moves forward, so fields are consumed
  // left to right.
  explicit LineParser(std::string_view line) : line_(line) {}

  bool atEnd() {
    skipBlanks();
    return pos_ >= line_.size();
  }

  // A bare word, or key=value with value possibly quoted (unescaped into *value).
  bool field(std::string* key, std::string* value, std::string* err) {
    skipBlanks();
    std::size_t start = pos_;
    // The key stops at a blank or '=', so "text=a" splits into key text and value a, while "{" and
    // "}" come back as bare keys with empty values.
    while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != '=')
      ++pos_;
    *key = std::string(line_.substr(start, pos_ - start));
    value->clear();
    if (pos_ >= line_.size() || line_[pos_] != '=') return true;
    ++pos_;
    // A quoted value may contain blanks; an unquoted value ends at the next blank.
    if (pos_ < line_.size() && line_[pos_] == '"') return quotedValue(value, err);
    start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') ++pos_;
    *value = std::string(line_.substr(start, pos_ - start));
    return true;
  }

 private:
  void skipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }

  bool quotedValue(std::string* value, std::string* err) {
    for (++pos_; pos_ < line_.size(); ++pos_) {
      char c = line_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') {
        *value += c;
        continue;
      }
      if (++pos_ >= line_.size()) break;
      switch (line_[pos_]) {
        case 'n':
          *value += '\n';
          break;
        case 't':
          *value += '\t';
          break;
        case 'r':
          *value += '\r';
          break;
        case 'x': {
          int byte = 0;
          // Exactly two hex digits must follow \x. The parse range is cut at two characters and
          // end must reach past both, so "\x4g", or "\x4" at the end of the line, fails.
          auto [end, ec] = std::from_chars(
              line_.data() + pos_ + 1, line_.data() + std::min(line_.size(), pos_ + 3), byte, 16);
          if (ec != std::errc() || end != line_.data() + pos_ + 3) {
            *err = "bad \\x escape";
            return false;
          }
          *value += static_cast<char>(byte);
          pos_ += 2;
          break;
        }
        default:
          *value += line_[pos_];
      }
    }
    *err = "unterminated text";
    return false;
  }

  std::string_view line_;
  std::size_t pos_ = 0;
};

// The whole text must be a number from low to high. Empty text, trailing characters or an
// out-of-range value all fail.
bool parseNumber(std::string_view text, long long low, long long high, long long* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && *value >= low && *value <= high;
}

// Appends to *out. An odd digit count or a pair that is not hex fails, e.g. "abc" or "0g".
bool parseHex(std::string_view text, std::vector<std::uint8_t>* out) {
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int byte = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    if (ec != std::errc() || end != text.data() + i + 2) return false;
    out->push_back(static_cast<std::uint8_t>(byte));
  }
  return true;
}

// Parses the rest of an attr line: a tag from 0 to 65535, then text, hex, int, short and len
// fields in any order. A repeated field keeps its last value.
bool parseAttribute(LineParser& p, InfoAttribute* a, std::string* err) {
  std::string key, value, text, hexText, intText, shortText, lenText;
  bool hasText = false;
  if (!p.field(&key, &value, err)) return false;
  long long n = 0;
  if (!parseNumber(key, 0, 65535, &n)) {
    *err = "attribute tag expected, found \"" + key + "\"";
    return false;
  }
  a->tag = static_cast<int>(n);
  while (!p.atEnd()) {
    if (!p.field(&key, &value, err)) return false;
    if (key == "text") {
      text = value;
      hasText = true;
    } else if (key == "hex") {
      hexText = value;
    } else if (key == "int") {
      intText = value;
    } else if (key == "short") {
      shortText = value;
    } else if (key == "len") {
      lenText = value;
    } else {
      *err = "unknown attribute field \"" + key + "\"";
      return false;
    }
  }
  // Only one value source is used, in the order text, hex, int, short. So the int= or short= the
  // formatter adds beside text= or hex= is ignored. An empty text="" still counts as text, which
  // is how a zero-length value reads back.
  if (hasText) {
    a->value.assign(text.begin(), text.end());
  } else if (!hexText.empty()) {
    if (!parseHex(hexText, &a->value)) {
      *err = "bad hex value \"" + hexText + "\"";
      return false;
    }
  } else if (!intText.empty()) {
    // Signed and unsigned spellings are both accepted and wrap through uint32_t, so 4294967295
    // stores the same value as -1.
    if (!parseNumber(intText, INT32_MIN, UINT32_MAX, &n)) {
      *err = "bad int value \"" + intText + "\"";
      return false;
    }
    a->value = int32Value(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
  } else if (!shortText.empty()) {
    // The same signed-or-unsigned range applies at 16 bits.
    if (!parseNumber(shortText, -32768, 65535, &n)) {
      *err = "bad short value \"" + shortText + "\"";
      return false;
    }
    a->value = int16Value(static_cast<int>(n));
  } else {
    *err = "attribute without value";
    return false;
  }
  // len is optional. When present it must equal the value size plus 2, e.g. len=6 for a 4-byte
  // int.
  if (!lenText.empty() && (!parseNumber(lenText, 0, INT32_MAX, &n) ||
                           n != static_cast<long long>(a->value.size() + 2))) {
    *err = "len=" + lenText + " does not match a value of " + std::to_string(a->value.size()) +
           " bytes";
    return false;
  }
  return true;
}

// Parses the rest of a node line. The type may be -32768 to 65535 and is narrowed to 16 bits, so
// 65535 becomes -1; each half of extra is narrowed the same way.
bool parseNodeHeader(LineParser& p, InfoNode* node, std::string* err) {
  std::string key, value;
  long long n = 0;
  if (!p.field(&key, &value, err)) return false;
  if (!parseNumber(key, -32768, 65535, &n)) {
    *err = "node type expected, found \"" + key + "\"";
    return false;
  }
  node->type = static_cast<std::int16_t>(n);
  bool open = false;
  while (!p.atEnd()) {
    if (!p.field(&key, &value, err)) return false;
    // An id that does not parse falls to the last branch and is reported as unexpected, not as a
    // bad number.
    if (key == "id" && parseNumber(value, INT32_MIN, UINT32_MAX, &n)) {
      node->id = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    } else if (key == "extra") {
      long long e1 = 0, e2 = 0;
      std::size_t comma = value.find(',');
      if (comma == std::string::npos ||
          !parseNumber(std::string_view(value).substr(0, comma), -32768, 65535, &e1) ||
          !parseNumber(std::string_view(value).substr(comma + 1), -32768, 65535, &e2)) {
        *err = "bad extra pair \"" + value + "\"";
        return false;
      }
      node->extra1 = static_cast<std::int16_t>(e1);
      node->extra2 = static_cast<std::int16_t>(e2);
    } else if (key == "{") {
      open = true;
    } else {
      *err = "unexpected \"" + key + (value.empty() ? "" : "=" + value) + "\" in node line";
      return false;
    }
  }
  // The line is accepted only if a bare "{" appeared among its fields.
  if (!open) *err = "node line must end in \"{\"";
  return open;
}

}  // namespace

bool readInformationTree(SDLObject& object, int type, std::string_view name, InformationTree* tree,
                         std::string* err) {
  *tree = {};
  TreeReader reader(object, tree);
  return reader.read(type, name, err);
}

bool writeInformationTree(SDLObject& object, int type, std::string_view name,
                          const InformationTree& tree, std::string* err) {
  TreeWriter writer(object, tree);
  return writer.write(type, name, err);
}

std::string formatInformationTree(const InformationTree& tree) {
  std::string out;
  // Top-level attributes come first and without indent, the order parseInformationTree requires.
  for (const InfoAttribute& a : tree.attributes) formatAttribute(a, "", &out);
  formatNodes(tree.nodes, "", &out);
  return out;
}

bool parseInformationTree(std::string_view text, InformationTree* tree, std::string* err) {
  *tree = {};
  std::vector<InfoNode*> open;  // nodes whose "}" is still to come
  int lineNo = 0;
  std::string why;
  while (!text.empty()) {
    ++lineNo;
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line need not end in a newline, and a final newline leaves text empty, which ends
    // the loop.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    LineParser p(line);
    // Blank lines are skipped here, and lines whose first word starts with # are skipped below.
    if (p.atEnd()) continue;
    std::string word, value;
    if (!p.field(&word, &value, &why)) break;
    if (word.starts_with("#")) continue;
    // Only the innermost open node's children grow, so the pointers held in open for its ancestors
    // stay valid.
    auto& attrs = open.empty() ? tree->attributes : open.back()->attributes;
    auto& nodes = open.empty() ? tree->nodes : open.back()->children;
    if (word == "attr") {
      // On each level, attributes must come before nodes, the order TreeWriter writes them in.
      if (!nodes.empty()) {
        why = "attribute after a node";
        break;
      }
      InfoAttribute a;
      if (!parseAttribute(p, &a, &why)) break;
      attrs.push_back(std::move(a));
    } else if (word == "node") {
      // Nesting is capped at the same kMaxDepth the input data sequence uses.
      if (open.size() >= static_cast<std::size_t>(SDInputDataSequence::kMaxDepth)) {
        why = "nodes nested too deeply";
        break;
      }
      InfoNode n;
      if (!parseNodeHeader(p, &n, &why)) break;
      nodes.push_back(std::move(n));
      open.push_back(&nodes.back());
    } else if (word == "}" && p.atEnd() && !open.empty()) {
      open.pop_back();
    } else {
      why = "unexpected \"" + word + "\"";
      break;
    }
  }
  // Any error stops the loop on its own line, so lineNo names the failing line. An unclosed node
  // at the end of the input is reported with the last line's number.
  if (why.empty() && !open.empty()) why = "missing \"}\" at the end";
  if (why.empty()) return true;
  *err = "line " + std::to_string(lineNo) + ": " + why;
  return false;
}

}  // namespace krv
