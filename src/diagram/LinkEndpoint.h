// An endpoint of a link: an anchor inside a document that links join. Read from diagram files
// here; the link model adds its one-line form and the link file on top.
#pragma once

#include <cstdint>
#include <string>

namespace krv {

struct LinkEndpoint {
  std::string type = "UNKNOWN";  // "OM", "SDL", "MSC", "TEXT", "WORD", "SC", "DP", "HMSC"
  bool connected = false;        // the document lies in a file
  std::string file;              // the document's file
  std::int32_t bufferId = -1;    // editor buffer of an unconnected endpoint; -1 otherwise
  std::string objectReference;   // the symbol or object inside the document
  std::string text;              // as shown to the user
  std::int32_t identifier = 0;   // inside its document
  int number = 0;                // position in the link file (from 1); set when one is written
};

}  // namespace krv
