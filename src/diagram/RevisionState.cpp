/*
 * Keeps a diagram's R-state in step with its contents. diagramDigest first lists the component
 * names through the storage walk. It then hashes the type, name and contents of each into a 64-bit
 * FNV-1a value. stepRState compares that digest with the one recorded at the last step and,
 * through nextRState, advances the R-state only when they differ. The two R-state properties and
 * the sector property are left out, so writing them does not change the next digest.
 */
#include "diagram/RevisionState.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "diagram/IdSectors.h"
#include "diagram/Storage.h"

namespace krv {
namespace {

// FNV-1a, 64 bits: a change detector, not a guard against someone forging contents.
class Digest {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      hash_ ^= c;
      hash_ *= 0x100000001b3ULL;
    }
    // The length closes each piece, so "ab"+"c" and "a"+"bc" differ.
    std::uint64_t n = bytes.size();
    // The length goes in as eight little-endian bytes; a piece of 258 bytes adds 0x02, 0x01 and
    // six zeros.
    for (int i = 0; i < 8; ++i, n >>= 8) {
      hash_ ^= n & 0xff;
      hash_ *= 0x100000001b3ULL;
    }
  }
  std::string hex() const {
    char text[17];
    // Sixteen zero-padded hex digits plus the terminator fill the 17-byte buffer exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

bool leftOutOfDigest(std::string_view name) {
  return name == kRStateProperty || name == kRStateDigestProperty || name == kIdSectorProperty;
}

bool setProperty(SDLObject& object, const char* name, std::string_view text, std::string* err) {
  bool exists = false;
  // A creation failure is tolerated only when the component already exists; setString then
  // overwrites it.
  if (!object.createComponent(kSDString, name, &exists, err) && !exists) return false;
  return object.setString(kSDString, name, text, err);
}

// The recorded value of a string property; empty when the diagram has none.
std::string property(SDLObject& object, const char* name) {
  std::string text, err;
  return object.getString(kSDString, name, &text, &err) ? text : std::string();
}

}  // namespace

bool nextRState(std::string_view current, std::string* next) {
  if (current.size() < 3 || current.front() != 'R') return false;
  char letter = current.back();
  // For "R12C", digits is "12" and letter is 'C'; the size check of 3 guarantees at least one
  // digit.
  std::string_view digits = current.substr(1, current.size() - 2);
  // from_chars would take a sign; a revision number is digits only, without a leading zero.
  if (letter < 'A' || letter > 'Z' || digits.front() < '1' || digits.front() > '9') return false;
  int number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // end must reach the last digit, so "R1xA" fails; "R9Z" gives "R10A", while "R9B" keeps the
  // digit text and gives "R9C".
  if (ec != std::errc() || end != digits.data() + digits.size() || number >= 999999) return false;
  if (letter == 'Z') {
    *next = "R" + std::to_string(number + 1) + "A";
  } else {
    *next = "R" + std::string(digits) + static_cast<char>(letter + 1);
  }
  return true;
}

bool diagramDigest(SDLObject& object, std::string* digest, std::string* err) {
  // The names first: reading a component between two steps of the walk is not something the
  // walk promises to survive.
  std::vector<std::pair<int, std::string>> components;
  std::string name;
  int type = 0;
  bool found = false;
  if (!object.firstComponent(kSDAnyComponent, &name, &type, &found, err)) return false;
  while (found) {
    if (!leftOutOfDigest(name)) components.emplace_back(type, name);
    if (!object.nextComponent(kSDAnyComponent, &name, &type, &found, err)) return false;
  }
  Digest d;
  // Components are hashed in walk order, so the same contents in another order give another
  // digest.
  for (const auto& [t, n] : components) {
    d.add(std::to_string(t));
    d.add(n);
    if (t == kSDString) {
      std::string text;
      if (!object.getString(kSDString, n, &text, err)) return false;
      d.add(text);
    } else {
      std::vector<std::uint8_t> bytes;
      if (!object.readSequenceBytes(t, n, &bytes, err)) return false;
      d.add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
  *digest = d.hex();
  return true;
}

bool stepRState(SDLObject& object, RStateStep* step, std::string* err) {
  std::string digest;
  if (!diagramDigest(object, &digest, err)) return false;
  step->before = property(object, kRStateProperty);
  // With no recorded R-state the step is to R1A, whatever digest is recorded.
  if (step->before.empty()) {
    step->kind = RStateStep::Kind::kNew;
    step->after = std::string(kFirstRState);
  } else if (property(object, kRStateDigestProperty) == digest) {
    step->kind = RStateStep::Kind::kKept;
    step->after = step->before;
    // An unchanged diagram returns without writing, so keeping an R-state never touches the file.
    return true;
  } else {
    step->kind = RStateStep::Kind::kStepped;
    if (!nextRState(step->before, &step->after)) {
      *err = "the R-state " + step->before + " cannot be stepped";
      return false;
    }
  }
  // The && skips the digest write when the R-state write fails.
  return setProperty(object, kRStateProperty, step->after, err) &&
         setProperty(object, kRStateDigestProperty, digest, err);
}

}  // namespace krv
