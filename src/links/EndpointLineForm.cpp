#include "links/EndpointLineForm.h"

#include <array>
#include <charconv>

#include "app/OutputStreams.h"
#include "links/QuotedText.h"

namespace krv {

namespace {

constexpr std::array<std::string_view, 8> kTypes{"OM",   "SDL", "MSC", "TEXT",
                                                 "WORD", "SC",  "DP",  "HMSC"};

// A file or object reference is quoted when the reader would otherwise split or misread it:
// empty, white space or a double quote (the common rule), and also the "," and ")" that end
// these fields and a leading "-b" word that would read as an editor buffer.
void appendField(std::string& out, std::string_view text) {
  bool quote = text.find_first_of(",()") != std::string_view::npos ||
               (text.substr(0, 2) == "-b" && (text.size() == 2 || isSpaceChar(text[2])));
  out += quoteString(text, quote);
}

bool parseInt32(std::string_view text, std::int32_t* out) {
  if (text.empty()) return false;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && p == text.data() + text.size();
}

// Reads a field that ends at one of the characters in ends: a quoted one (its escapes undone,
// white space around it allowed) or a bare one (trimmed). *end is the terminating character.
bool readField(std::string_view* rest, std::string_view ends, std::string* out, bool* quoted,
               char* end, std::string* err) {
  std::string_view r = trimLeft(*rest);
  *quoted = !r.empty() && r[0] == '"';
  if (*quoted) {
    size_t used = 0;
    if (!readQuoted(r, out, &used)) {
      *err = "unterminated quoted field";
      return false;
    }
    r = trimLeft(r.substr(used));
    if (r.empty() || ends.find(r[0]) == std::string_view::npos) {
      *err = "text after a quoted field";
      return false;
    }
  } else {
    size_t stop = r.find_first_of(ends);
    if (stop == std::string_view::npos) {
      *err = "missing \")\"";
      return false;
    }
    *out = std::string(trim(r.substr(0, stop)));
    r = r.substr(stop);
  }
  *end = r[0];
  *rest = r.substr(1);
  return true;
}

bool parseLocation(const std::string& field, bool quoted, LinkEndpoint* e, std::string* err) {
  std::string_view f = field;
  if (!quoted && f.substr(0, 2) == "-b" && (f.size() == 2 || isSpaceChar(f[2]))) {
    e->connected = false;
    e->file.clear();
    if (!parseInt32(trim(f.substr(2)), &e->bufferId)) {
      *err = "bad buffer identifier";
      return false;
    }
    return true;
  }
  e->connected = true;
  e->bufferId = -1;
  e->file = field;
  return true;
}

// The quoted text and, as the last word, the identifier.
bool parseTextAndIdentifier(std::string_view rest, LinkEndpoint* e, std::string* err) {
  rest = trim(rest);
  std::string_view id;
  if (!rest.empty() && rest[0] == '"') {
    size_t used = 0;
    if (!readQuoted(rest, &e->text, &used)) {
      *err = "unterminated endpoint text";
      return false;
    }
    id = trim(rest.substr(used));
  } else {
    size_t blank = rest.find_last_of(" \t");
    id = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
    e->text = std::string(trim(rest.substr(0, rest.size() - id.size())));
  }
  if (!parseInt32(id, &e->identifier)) {
    *err = "bad endpoint identifier";
    return false;
  }
  return true;
}

}  // namespace

std::string_view endpointTypeName(int index) {
  if (index < 0 || index >= static_cast<int>(kTypes.size())) return "UNKNOWN";
  return kTypes[index];
}

int endpointTypeIndex(std::string_view type) {
  for (size_t i = 0; i < kTypes.size(); ++i)
    if (kTypes[i] == type) return static_cast<int>(i);
  return -1;
}

bool endpointInFile(const LinkEndpoint& endpoint) {
  return endpoint.connected && endpoint.file != kUnconnectedFile;
}

void appendEndpoint(std::string& out, const LinkEndpoint& e) {
  out += '(';
  out += e.type;
  out += ", ";
  if (e.connected) {
    appendField(out, e.file);
  } else {
    out += "-b ";
    out += std::to_string(e.bufferId);
  }
  if (!e.objectReference.empty()) {
    out += ", ";
    appendField(out, e.objectReference);
  }
  out += ") ";
  out += quoteString(e.text, true);
  out += ' ';
  out += std::to_string(e.identifier);
}

std::string formatEndpoint(const LinkEndpoint& endpoint) {
  std::string out;
  appendEndpoint(out, endpoint);
  return out;
}

bool parseEndpoint(std::string_view text, LinkEndpoint* e, std::string* err) {
  size_t open = text.find('(');
  if (open == std::string_view::npos) {
    *err = "missing \"(\"";
    return false;
  }
  std::string_view rest = text.substr(open + 1);
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) {
    *err = "missing \",\" after the endpoint type";
    return false;
  }
  e->type = std::string(trim(rest.substr(0, comma)));
  // A type is written as it stands: quotes, parentheses or line breaks in it would break the line.
  if (e->type.find_first_of("\"()\n\r\v\f") != std::string::npos) {
    *err = "bad endpoint type";
    return false;
  }
  rest = rest.substr(comma + 1);
  std::string field;
  bool quoted = false;
  char end = 0;
  if (!readField(&rest, ",)", &field, &quoted, &end, err)) return false;
  if (!parseLocation(field, quoted, e, err)) return false;
  e->objectReference.clear();
  if (end == ',' && !readField(&rest, ")", &e->objectReference, &quoted, &end, err)) return false;
  return parseTextAndIdentifier(rest, e, err);
}

}  // namespace krv
