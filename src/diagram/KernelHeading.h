// The kernel heading of a diagram file (the line that names the diagram's kind and name), what
// it should say for a document of a type and name, and its rewrite in place.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// "block Controller" for a block named Controller: the kind word, then the name.
std::string kernelHeadingFor(int diagramType, std::string_view name);

// Reads the heading of the diagram file at path; *hasHeading false when it has none.
[[nodiscard]] bool readKernelHeading(const std::string& path, std::string* heading,
                                     bool* hasHeading, std::string* err);

class SDLObject;

// Stores heading as the kernel heading of object, which is open for update.
[[nodiscard]] bool setKernelHeading(SDLObject& object, std::string_view heading, std::string* err);

// Stores heading as the file's kernel heading. The file is changed in memory and written back
// through the atomic writer, so a failure at any point leaves the old file whole. *previous
// gets the file's bytes before the change (for taking the change back), when not null.
[[nodiscard]] bool rewriteKernelHeading(const std::string& path, std::string_view heading,
                                        std::string* previous, std::string* err);

}  // namespace krv
