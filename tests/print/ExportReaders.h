// Small readers of MIF and Interleaf text, written apart from the writers, that tell whether
// an exported file holds together: brackets balanced, strings closed and escaped, frame and
// group identifiers consistent.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace krv::test {

// One MIF statement: "<Name atoms and statements>".
struct MifStatement {
  // The run of letters and digits right after '<'; it is empty only when an error was recorded for
  // the statement.
  std::string name;
  std::vector<std::string> atoms;    // bare words, numbers and units
  std::vector<std::string> strings;  // the unescaped contents of `...' strings
  std::vector<std::unique_ptr<MifStatement>> children;

  // Searches direct children only and returns the first one with that name, or nullptr when none
  // matches.
  const MifStatement* child(const std::string& n) const {
    for (const auto& c : children)
      if (c->name == n) return c.get();
    return nullptr;
  }
};

// Holds the parse tree and the lists that check derives from it; those lists stay empty whenever
// parsing itself failed.
struct MifDocument {
  std::vector<std::unique_ptr<MifStatement>> top;
  std::vector<std::string> errors;
  std::vector<int> frameIds;           // anchored frames under <AFrames>, in order
  std::vector<int> anchored;           // <AFrame n> references of the text flow, in order
  std::vector<std::string> strings;    // every string, unescaped, in order
  std::vector<std::string> paraLines;  // the strings of the text flow's paragraph lines
};

// A recursive descent reader over a text it borrows by reference, so each instance lives only
// inside read.
class MifReader {
 public:
  // Reads top-level statements one after another until the text ends or an error appears, then
  // runs check only on a clean parse. For example, "<MIFFile 7.00> junk" stops with "text outside
  // a statement at 15".
  static MifDocument read(const std::string& text) {
    MifReader r(text);
    MifDocument doc;
    r.skipBlank();
    // statement can return with an error already recorded, so the loop tests the error list before
    // reading more.
    while (r.at_ < text.size() && doc.errors.empty()) {
      if (text[r.at_] != '<') {
        doc.errors.push_back("text outside a statement at " + std::to_string(r.at_));
        break;
      }
      doc.top.push_back(r.statement(doc.errors));
      r.skipBlank();
    }
    if (doc.errors.empty()) check(doc);
    return doc;
  }

 private:
  explicit MifReader(const std::string& text) : text_(text) {}

  // Only space, newline and tab count as blank; a carriage return is kept as part of an atom.
  void skipBlank() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t'))
      ++at_;
  }

  // Called with at_ on '<'. Reads the name, then atoms, strings and nested statements until '>'.
  // It always returns the statement, even a partial one, and every loop stops once the shared
  // error list is non-empty, so the first error unwinds every level.
  std::unique_ptr<MifStatement> statement(std::vector<std::string>& errors) {
    auto s = std::make_unique<MifStatement>();
    ++at_;  // '<'
    // The name ends at the first byte that is not a letter or digit, so "<AFrame 3>" gives the
    // name "AFrame" and the atom "3".
    while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_])))
      s->name += text_[at_++];
    if (s->name.empty()) errors.push_back("statement without a name at " + std::to_string(at_));
    while (errors.empty()) {
      skipBlank();
      if (at_ >= text_.size()) {
        errors.push_back("statement " + s->name + " not closed");
        break;
      }
      char c = text_[at_];
      if (c == '>') {
        ++at_;
        break;
      }
      if (c == '<') {
        s->children.push_back(statement(errors));
      } else if (c == '`') {
        s->strings.push_back(string(errors));
      } else {
        // An atom runs to a blank or to one of < > `, so "12.0 pt" gives two atoms and "12.0pt"
        // gives one.
        std::string atom;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
               text_[at_] != '<' && text_[at_] != '>' && text_[at_] != '`') {
          // The error is recorded but the atom is still read to its end; the statement loop stops
          // right after.
          if (text_[at_] == '\'' || text_[at_] == '\\')
            errors.push_back("stray quote or backslash outside a string at " + std::to_string(at_));
          atom += text_[at_++];
        }
        s->atoms.push_back(atom);
      }
    }
    return s;
  }

  // A `...' string: only printable ASCII, and >, ` and \ only escaped.
  std::string string(std::vector<std::string>& errors) {
    // Skips the opening backtick; the string ends at the first unescaped quote.
    ++at_;
    std::string value;
    while (true) {
      if (at_ >= text_.size()) {
        errors.push_back("string not closed");
        return value;
      }
      auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '\'') return value;
      // Bytes outside printable ASCII, and a literal backtick or '>', must arrive escaped; reading
      // stops at the first such byte.
      if (c < 0x20 || c > 0x7e || c == '`' || c == '>') {
        errors.push_back("unescaped byte " + std::to_string(c) + " in a string");
        return value;
      }
      if (c != '\\') {
        value += static_cast<char>(c);
        continue;
      }
      // A backslash at the very end of the text yields '\0', which falls through to the unknown
      // escape error.
      char e = at_ < text_.size() ? text_[at_++] : '\0';
      if (e == 'q') {
        value += '`';
      } else if (e == 'Q') {
        value += '\'';
      } else if (e == '>') {
        value += '>';
      } else if (e == '\\') {
        value += '\\';
      } else if (e == 'x' && at_ + 2 < text_.size() && std::isxdigit(text_[at_]) &&
                 std::isxdigit(text_[at_ + 1]) && text_[at_ + 2] == ' ') {
        // Takes the form backslash, x, two hex digits and a blank; "\x41 " adds the byte 0x41, and
        // at_ then moves past the digits and the blank.
        value += static_cast<char>(std::stoi(text_.substr(at_, 2), nullptr, 16));
        at_ += 3;
      } else {
        errors.push_back(std::string("unknown escape \\") + e);
        return value;
      }
    }
  }

  // Preorder: a statement's own strings come before those of its children.
  static void collectStrings(const MifStatement& s, MifDocument& doc) {
    doc.strings.insert(doc.strings.end(), s.strings.begin(), s.strings.end());
    for (const auto& c : s.children) collectStrings(*c, doc);
  }

  // Collects the GroupID atoms of every descendant of s, but not those of s itself.
  static void groupIds(const MifStatement& s, std::set<int>& used) {
    for (const auto& c : s.children) {
      if (c->name == "GroupID" && !c->atoms.empty()) used.insert(std::stoi(c->atoms[0]));
      groupIds(*c, used);
    }
  }

  // Only top-level AFrames and TextFlow statements are inspected; it fills frameIds, anchored,
  // strings and paraLines and checks their cross references.
  static void check(MifDocument& doc) {
    for (const auto& s : doc.top) collectStrings(*s, doc);
    if (doc.top.empty() || doc.top[0]->name != "MIFFile")
      doc.errors.push_back("the file does not begin with <MIFFile>");
    // Spans all frames, so a group ID defined in two different frames is reported as defined
    // twice.
    std::set<int> groupsSeen;
    for (const auto& s : doc.top) {
      if (s->name == "AFrames") {
        for (const auto& f : s->children) {
          if (f->name != "Frame") continue;
          const MifStatement* id = f->child("ID");
          if (!id || id->atoms.empty()) {
            doc.errors.push_back("anchored frame without an ID");
            continue;
          }
          doc.frameIds.push_back(std::stoi(id->atoms[0]));
          // Every group an object of the frame names is defined once in that frame.
          std::set<int> used, defined;
          groupIds(*f, used);
          // Only Group statements directly under the frame count as definitions; a Group nested
          // deeper does not.
          for (const auto& g : f->children)
            if (g->name == "Group") {
              const MifStatement* gid = g->child("ID");
              if (gid && !gid->atoms.empty()) defined.insert(std::stoi(gid->atoms[0]));
            }
          // For example, an object holding <GroupID 4> in frame 1 with no <Group <ID 4>> directly
          // under it gives "frame 1 names group 4 it does not define".
          for (int g : used)
            if (!defined.count(g))
              doc.errors.push_back("frame " + id->atoms[0] + " names group " + std::to_string(g) +
                                   " it does not define");
          for (int g : defined)
            if (!groupsSeen.insert(g).second)
              doc.errors.push_back("group " + std::to_string(g) + " defined twice");
        }
      } else if (s->name == "TextFlow") {
        // Looks only at Para, then ParaLine; because child returns the first match, a line
        // contributes at most one AFrame and the strings of one String.
        for (const auto& para : s->children) {
          if (para->name != "Para") continue;
          for (const auto& line : para->children) {
            if (line->name != "ParaLine") continue;
            if (const MifStatement* a = line->child("AFrame"))
              doc.anchored.push_back(std::stoi(a->atoms.at(0)));
            if (const MifStatement* str = line->child("String"))
              doc.paraLines.insert(doc.paraLines.end(), str->strings.begin(), str->strings.end());
          }
        }
      }
    }
    // Duplicates are found by size: frameIds {1, 2, 2} gives a set of 2 against 3 entries.
    std::set<int> ids(doc.frameIds.begin(), doc.frameIds.end());
    if (ids.size() != doc.frameIds.size()) doc.errors.push_back("two frames share an ID");
    std::set<int> anchors(doc.anchored.begin(), doc.anchored.end());
    // The set comparison demands that every frame is anchored and that nothing else is. Duplicates
    // collapse in the set, so the size test after it catches them: frames {1, 2} and anchors [1,
    // 1, 2] give equal sets but sizes 2 and 3.
    if (anchors != ids) doc.errors.push_back("the text flow does not anchor every frame once");
    if (anchors.size() != doc.anchored.size()) doc.errors.push_back("a frame is anchored twice");
  }

  // Refers to the caller's string, which must outlive the reader.
  const std::string& text_;
  // Read position shared by every parsing method.
  std::size_t at_ = 0;
};

// An Interleaf ASCII document: declarations, then the body with inline frames and text lines.
struct InterleafDocument {
  std::vector<std::string> errors;
  std::map<std::string, std::string> page;  // the <!Page, ...> declaration's fields
  // Counts only frames whose group balanced and which ended with "><HR>".
  int frames = 0;
  std::vector<std::string> texts;      // the texts of (t14 ...) primitives, unescaped
  std::vector<std::string> bodyLines;  // text lines of the body outside frames, unescaped
};

// Checks the header, turns the page declaration into key and value pairs, then walks the body
// after the declarations.
class InterleafReader {
 public:
  static InterleafDocument read(const std::string& text) {
    InterleafDocument doc;
    // rfind at position 0 is a prefix test.
    if (text.rfind("<!OPS, ", 0) != 0) doc.errors.push_back("no <!OPS, line first");
    std::size_t end = text.find("<!End Declarations>");
    if (end == std::string::npos) {
      doc.errors.push_back("no end of declarations");
      return doc;
    }
    // The marker must be followed directly by a newline; 8 is the length of "<!Page,\n". The
    // declaration then runs to the next '>'.
    std::size_t pageAt = text.find("<!Page,\n");
    if (pageAt != std::string::npos) {
      std::size_t close = text.find('>', pageAt);
      std::string decl = text.substr(pageAt + 8, close - pageAt - 8);
      std::size_t start = 0;
      while (start < decl.size()) {
        std::size_t nl = decl.find('\n', start);
        std::string l =
            decl.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // A line "  Width = 8.5 inches," gives page["Width"] = "8.5 inches": leading blanks and a
        // trailing comma are dropped. Lines without " = " are ignored, and a repeated key keeps
        // its last value.
        std::size_t eq = l.find(" = ");
        if (eq != std::string::npos) {
          std::string key = l.substr(l.find_first_not_of(' '), eq - l.find_first_not_of(' '));
          std::string value = l.substr(eq + 3);
          if (!value.empty() && value.back() == ',') value.pop_back();
          doc.page[key] = value;
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    }
    // The search starts at the end of the declarations, so a "<Body," inside them is not taken.
    std::size_t body = text.find("<Body,", end);
    if (body == std::string::npos) {
      doc.errors.push_back("no <Body,");
      return doc;
    }
    // Moves past the '>' that closes the Body tag.
    std::size_t at = text.find('>', body) + 1;
    body_(text, at, doc);
    return doc;
  }

 private:
  // Reads an escaped run up to an unescaped stop byte; an unescaped blank, comma or
  // parenthesis inside it is an error.
  static std::string escaped(const std::string& t, std::size_t& at, const std::string& stops,
                             InterleafDocument& doc) {
    std::string value;
    while (at < t.size()) {
      char c = t[at];
      // A backslash takes the next byte literally; a lone trailing backslash ends the run.
      if (c == '\\') {
        if (at + 1 >= t.size()) break;
        value += t[at + 1];
        at += 2;
      } else if (c == '<' && t.compare(at, 2, "<#") == 0) {
        std::size_t close = t.find('>', at);
        value += static_cast<char>(std::stoi(t.substr(at + 2, close - at - 2), nullptr, 16));
        at = close + 1;
      } else if (t.compare(at, 4, "<HR>") == 0) {
        value += "<HR>";
        at += 4;
      } else if (stops.find(c) != std::string::npos) {
        return value;
      } else {
        // Flagged bytes are still appended, so reading carries on and gathers further errors.
        if (c == ' ' || c == ',' || c == '(' || c == '<' || c == '>' ||
            static_cast<unsigned char>(c) > 0x7e)
          doc.errors.push_back(std::string("unescaped '") + c + "' in text \"" + value + "\"");
        value += c;
        ++at;
      }
    }
    return value;
  }

  // Skips newlines, counts each frame block and reads every other line as escaped text ending in
  // "<HR>". It stops after 20 errors, and any structural error inside a frame ends the walk at
  // once.
  static void body_(const std::string& t, std::size_t at, InterleafDocument& doc) {
    while (at < t.size() && doc.errors.size() < 20) {
      if (t[at] == '\n') {
        ++at;
        continue;
      }
      if (t.compare(at, 7, "<Frame,") == 0) {
        // The search starts at "<Frame," and skips the frame's header fields up to its group.
        std::size_t open = t.find("(g9,0,0,", at);
        if (open == std::string::npos) return doc.errors.push_back("frame without its group");
        at = open;
        // Counts parentheses outside text primitives; the do loop starts on the group's '(' so
        // depth is 1 after the first step.
        int depth = 0;
        // Parentheses balance within the frame; texts hold their own escaped parentheses.
        do {
          char c = t[at];
          if (c == '(' && t.compare(at, 5, "(t14,") == 0) {
            // (t14,1,0,,x,y,0,7,0,0,,<Ffont size>text)
            std::size_t fields = at;
            // Steps past the eleventh comma: in "(t14,1,0,,x,y,0,7,0,0,,<F" that leaves fields on
            // "<F".
            for (int commas = 0; commas < 11 && fields < t.size(); ++fields)
              if (t[fields] == ',') ++commas;
            if (t.compare(fields, 2, "<F") != 0) return doc.errors.push_back("text without font");
            at = t.find('>', fields) + 1;
            doc.texts.push_back(escaped(t, at, ")", doc));
            // Steps over the text's closing ')' so it never lowers depth.
            ++at;
            continue;
          }
          if (c == '(') ++depth;
          if (c == ')') --depth;
          ++at;
        } while (at < t.size() && depth > 0);
        if (depth != 0) return doc.errors.push_back("frame's parentheses do not balance");
        // Balanced parentheses must be followed immediately by "><HR>".
        if (t.compare(at, 5, "><HR>") != 0) return doc.errors.push_back("frame not closed");
        at += 5;
        ++doc.frames;
        continue;
      }
      // The newline is left for the next iteration to skip.
      std::string line = escaped(t, at, "\n", doc);
      // The trailing "<HR>" is cut off; a line without it is still kept, with an error.
      if (line.size() >= 4 && line.compare(line.size() - 4, 4, "<HR>") == 0)
        line.resize(line.size() - 4);
      else
        doc.errors.push_back("body line without <HR>: " + line);
      doc.bodyLines.push_back(line);
    }
  }
};

}  // namespace krv::test
