// The revision state (R-state) of a diagram: a text such as "R1A" kept in the diagram file with
// a digest of what the diagram held when it was given. A diagram whose contents changed since
// then steps to the next R-state; an unchanged one keeps its own.
#pragma once

#include <string>
#include <string_view>

#include "diagram/SDLObject.h"

namespace krv {

// String properties of the diagram file; neither counts in the digest, nor does the sector.
inline constexpr const char* kRStateProperty = "!%()RState";
inline constexpr const char* kRStateDigestProperty = "!%()RStateDigest";

// The first R-state a diagram gets.
inline constexpr std::string_view kFirstRState = "R1A";

// "R" with a revision number and a letter: the letter steps from A to Z, after Z the number
// steps and the letter starts again at A ("R1A" to "R1B", "R3Z" to "R4A"). False for a text not
// of that form, or a number that cannot grow.
[[nodiscard]] bool nextRState(std::string_view current, std::string* next);

// Sixteen hex digits over the decoded contents of every component of the open diagram (its
// names, strings and sequences, whatever the file's encoding), the R-state properties and the
// recorded sector left out.
[[nodiscard]] bool diagramDigest(SDLObject& object, std::string* digest, std::string* err);

struct RStateStep {
  enum class Kind { kNew, kStepped, kKept };
  Kind kind = Kind::kKept;
  std::string before;  // empty for kNew
  std::string after;
};

// Gives the open (for update) diagram its first R-state, steps it when the digest differs from
// the recorded one, or keeps it; writes the R-state and the digest when they change. False with
// *err when a component cannot be read or written, or the recorded R-state cannot be stepped.
[[nodiscard]] bool stepRState(SDLObject& object, RStateStep* step, std::string* err);

}  // namespace krv
