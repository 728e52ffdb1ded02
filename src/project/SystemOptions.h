// The option records of the open system, each serving its section of the system file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/KRVSystem.h"
#include "options/AnalyzeOptions.h"
#include "options/DirectoryOptions.h"
#include "options/ImportOptions.h"
#include "options/MakeOptions.h"
#include "options/OptionRecords.h"
#include "options/PrintOptions.h"
#include "options/ViewOptions.h"

namespace krv {

struct SystemOptions {
  ViewOptions view;
  AnalyzeOptions analyze;
  H2SDLOptions h2sdl;
  CPP2SDLOptionsStruct cpp2sdl;
  StateMatrixOptions stateMatrix;
  IndexOptions index;
  MakeOptions make;
  GeneratePackageOptions packageGenerator;
  PrintOptions print;
  PackOptions pack;
  // The directory record is process-wide: path rules elsewhere read it.
  DirectoryOptions& directories = DirectoryOptions::global();

  // Every record, for the operations that treat them alike.
  std::vector<KRVOptions*> all();
  // Built-in defaults, then the user's preferences.
  void reset();
  // Registers a section handler for every record that has a section. A read of a section is
  // remembered until the next reset (the retired header import is reported only when present).
  void registerSections(KRVSystem& system);
  bool sectionWasRead(std::string_view sectionName) const;

 private:
  std::vector<std::string> read_;
  friend class OptionSectionHandler;
};

}  // namespace krv
