// The form of a link in broker messages:
//
//   "(" FROM ") (" TO ") " "NAME" "COMMENT"
//
// FROM and TO are endpoints in their one-line form (EndpointLineForm.h); name and comment are
// always quoted. Example: ((SDL, a.ssy, 12) "Start" 3) ((TEXT, notes.txt) "see" 7) "implements" ""
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diagram/LinkEndpoint.h"

namespace krv {

struct LinkText {
  LinkEndpoint from;
  LinkEndpoint to;
  std::string name;
  std::string comment;
};

std::string formatLinkText(const LinkEndpoint& from, const LinkEndpoint& to, std::string_view name,
                           std::string_view comment);

// Reads one link text from the start of text (leading white space skipped); *used is the length
// taken, so that several link texts can follow each other. False with *err when it does not read.
[[nodiscard]] bool parseLinkText(std::string_view text, LinkText* link, size_t* used,
                                 std::string* err);

// Reads the text of one parenthesised group that starts at text[0] == '(' up to its matching
// ")", quoted parts skipped; *inner is what lies between the parentheses, *used the length
// taken with both. False when the group never closes.
bool readGroup(std::string_view text, std::string_view* inner, size_t* used);

// A count and then that many link texts, as the requests that create or delete several links
// carry them. False with *err when the count or a link does not read, or text follows them.
[[nodiscard]] bool parseLinkList(std::string_view text, std::vector<LinkText>* links,
                                 std::string* err);

}  // namespace krv
