// The texts of the MIF, Interleaf and HTML export, with their catalogue numbers.
#pragma once

#include <string_view>

#include "print/PrintTexts.h"

namespace krv::exporttexts {

using printtexts::Text;

// %1 is the temporary file's path, which formatMessage fills in.
inline constexpr Text kCreateTemporary{7139, "Could not create temporary file\n%1"};
inline constexpr Text kWriteTemporary{7140, "Could not write to temporary file\n%1"};
inline constexpr Text kExpandedMark{7141, "!Expanded Text!"};
// %1 and %2 are filled in order from the arguments given to formatMessage.
inline constexpr Text kNoConverter{7142,
                                   "Cannot convert %1 to a FrameMaker document: %2 not found"};
// The command line and the reason fill %1 and %2, each on its own line.
inline constexpr Text kConverterFailed{7143, "Could not execute command\n%1\n%2"};
inline constexpr Text kTableOfContents{1145, "Table of Contents"};
inline constexpr Text kExpandedText{1146, "Expanded Text"};
inline constexpr Text kNoTitle{1147, "No title"};
// These three messages end in ": " so that a file name can be appended directly.
inline constexpr Text kWriteBeginning{1149, "FileMaster: Write beginning failed for file: "};
inline constexpr Text kWriteLinks{1150, "FileMaster: Write links failed for file: "};
inline constexpr Text kWriteEnd{1151, "FileMaster: Write end failed for file: "};

}  // namespace krv::exporttexts
