// Splitting an SDL diagram file into two parts at a page, joining two parts again, and the
// rewriting of the reference symbols that name them in the parent diagram. Every operation works
// on a file's bytes in memory, so the caller writes the results through the atomic writer and a
// failure at any point leaves the files on disk as they were.
//
// A part is a whole diagram file: the source's components, with the page order and the page
// components cut to the part's pages, its own name (ObjectName and the header copies) and its own
// kernel heading. The overview kept inside a diagram stays with part one. A join appends the
// pages of part two (their page-order entries and page components, byte for byte) after those of
// part one and names the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

using FileBytes = std::vector<std::uint8_t>;

// The page names of a diagram file in page order.
[[nodiscard]] bool diagramPageNames(const FileBytes& file, const std::string& path,
                                    std::vector<std::string>* pages, std::string* err);

// The part of file that holds the pages [first, last) of its page order, named name (of type).
[[nodiscard]] bool diagramPart(const FileBytes& file, const std::string& path, size_t first,
                               size_t last, std::string_view name, int type, FileBytes* part,
                               std::string* err);

// partOne with the pages of partTwo appended, named name (of type). A page name both parts use is
// refused: the joined file could hold only one of them.
[[nodiscard]] bool joinDiagramParts(const FileBytes& partOne, const std::string& partOnePath,
                                    const FileBytes& partTwo, const std::string& partTwoPath,
                                    std::string_view name, int type, FileBytes* joined,
                                    std::string* err);

// The reference symbols of entityClass on the pages of a parent diagram file, rewritten:
// split: each symbol naming name now names partOneName, and a copy of it beside it (a new symbol
// identifier, placed to its right) names partTwoName;
// join: each symbol naming partOneName names name again, and each naming partTwoName is removed.
// Names are compared without regard to case. *changed counts the symbols rewritten.
enum class ReferenceRewrite { kSplit, kJoin };
[[nodiscard]] bool rewriteReferences(FileBytes* parent, const std::string& path,
                                     ReferenceRewrite how, int entityClass, std::string_view name,
                                     std::string_view partOneName, std::string_view partTwoName,
                                     int* changed, std::string* err);

}  // namespace krv
