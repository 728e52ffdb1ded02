// The operations of a record that its row table fully describes.
#pragma once

#include <string>

#include "options/KRVOptions.h"
#include "options/OptionTable.h"

namespace krv {

// R provides rows() and a constructor taking NoDefaults; its default constructor calls
// SetDefaults().
template <class R>
class TableOptions : public KRVOptions {
 public:
  void SetDefaults() override {
    self() = R(NoDefaults{});
    setRowDefaults(self(), R::rows());
  }
  void Write(std::string& out, bool toSystemFile) const override {
    out.clear();
    if (toSystemFile) writeRowsToFile(self(), R::rows(), out);
  }
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override {
    if (readRow(self(), R::rows(), key, value, warnings)) return true;
    reportUnknownOption(warnings, key);
    return false;
  }
  void LoadPreferences() override { loadRowPreferences(self(), R::rows()); }
  // One " differs: " line per differing key; true when nothing differs.
  bool Compare(const R& other, KWOutputStream& out) const {
    return compareRows(self(), other, R::rows(), out);
  }

 protected:
  R& self() { return static_cast<R&>(*this); }
  const R& self() const { return static_cast<const R&>(*this); }
};

}  // namespace krv
