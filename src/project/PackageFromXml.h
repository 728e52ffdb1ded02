// Package generation from XML: signals and data types described in an XML file become an SDL
// package diagram whose one page holds their declarations, which then joins the system. Other
// tools ask for it with a service request; the XML comes from their databases.
//
// The XML file:
//   <package name="DemoSignals">             name optional: else the options' signal package
//     <signal name="Start">                    name, else the XML file's base name
//       <param type="Integer"/>
//     </signal>
//     <newtype name="Mode"><literal name="Idle"/><literal name="Busy"/></newtype>
//     <newtype name="Pair"><field name="first" type="Integer"/></newtype>
//     <syntype name="Small" type="Integer" range="0:10"/>
//     <synonym name="MaxCount" type="Integer" value="10"/>
//   </package>
// Names and types must be SDL names; values and ranges hold no statement separators, so nothing
// in the file can add declarations of its own to the package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "options/OptionRecords.h"
#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

struct PackageDeclarations {
  std::string name;
  std::string signals;               // the PR text of the signal declarations
  std::string types;                 // ... and of the data types and synonyms
  std::vector<std::string> leftOut;  // names the avoid lists left out
};

// Reads the XML text (from file, for the messages) into declarations; false with *err.
// avoidSignals and avoidTypes are blank-separated names, a trailing "*" matching any rest.
bool readPackageXml(std::string_view xml, const std::string& file, const std::string& avoidSignals,
                    const std::string& avoidTypes, PackageDeclarations* out, std::string* err);

// Whether name matches one of the blank-separated patterns.
bool matchesAvoidList(std::string_view name, std::string_view patterns);

// Converts xmlFile into the package diagram packageFile (relative paths: in the package
// directory of the options when it is used, else beside the system file) and adds it to the
// system when no document has that file yet. False with *err; what was left out goes to log.
bool convertXmlToPackage(CurrentSystem& current, UserInterface& ui, const std::string& xmlFile,
                         const std::string& packageFile, KWOutputStream& log, std::string* err);

}  // namespace krv
