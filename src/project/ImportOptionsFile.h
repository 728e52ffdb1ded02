// The C++ import options of an Analyzer run without windows, when the system file carries
// them: one temporary import file that begins with the system's C++ import options as a
// "CPP2SDLOPTIONS { ... }" block and goes on with the import file of every C and C++ import node of
// the system, each without a block of that name of its own (the system's options stand for it). The
// order file names it with "CPP2SDL-Import-File".
#pragma once

#include <string>
#include <string_view>

#include "model/KRVSystem.h"
#include "options/ImportOptions.h"

namespace krv {

// The record's options as the block: "CPP2SDLOPTIONS {", the options, "}".
std::string cpp2sdlOptionsBlock(const CPP2SDLOptionsStruct& options);

// The text of an import file with its "CPP2SDLOPTIONS {" ... "}" block left out; the
// rest is copied as it stands.
std::string withoutOptionsBlock(std::string_view importText);

// The whole text: the block, then the import nodes' files in tree order. False with *err
// when one of them cannot be read.
bool importOptionsText(const KRVSystem& system, const CPP2SDLOptionsStruct& options,
                       std::string* text, std::string* err);

}  // namespace krv
