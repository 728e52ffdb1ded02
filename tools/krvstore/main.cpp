// krvstore: inspect and build diagram storage files from the command line.
#include <unistd.h>
#include <algorithm>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Readers.h"
#include "diagram/InformationTree.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

// Printed on standard error with status 1 after bad arguments, and on standard output with status
// 0 for -h, -help or --help.
constexpr char kUsage[] =
    "usage: krvstore info FILE\n"
    "       krvstore ls FILE\n"
    "       krvstore cat FILE TYPE NAME\n"
    "       krvstore tree FILE TYPE NAME\n"
    "       krvstore create FILE NAME TYPE VERSION [--ascii]\n"
    "       krvstore put FILE TYPE NAME        (bytes or text on standard input)\n"
    "       krvstore put-tree FILE TYPE NAME   (the text form of tree on standard input)\n"
    "       krvstore rm FILE TYPE NAME\n"
    "       krvstore pages FILE\n"
    "       krvstore heading FILE\n"
    "       krvstore refs FILE [--case-sensitive]\n"
    "       krvstore endpoints FILE\n"
    "       krvstore changebars FILE\n"
    "       krvstore scan DIR...\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

int failure(const std::string& file, const std::string& text) {
  std::fprintf(stderr, "krvstore: %s: %s\n", file.c_str(), text.c_str());
  return 1;
}

// Succeeds only when the whole text is a decimal number within int range; "12x", "" and " 12" are
// refused because from_chars skips no spaces and end must reach the end of the text.
bool parseInt(const std::string& text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Components of these three types are read and written as raw byte sequences by cat and put.
bool isSequenceType(int type) { return type == 9 || type == 10 || type == 17; }
bool isStringType(int type) { return type == kSDString || type == kSDText2; }

// Reads standard input to end of file as bytes; an empty input gives an empty string.
std::string readStdin() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

bool writeStdout(const void* data, std::size_t size) {
  // The flush result is checked too, so a write error shows up here with status 1 instead of being
  // lost at exit.
  return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

int info(const std::string& file) {
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(file, &name, &type, &version, &err)) return failure(file, err);
  std::printf("name: %s\ntype: %d\nversion: %d\nencoding: %s\nrevision: %d\n", name.c_str(), type,
              version, object.isAscii() ? "ascii" : "binary", SDStorageRevision(*object.handle()));
  return 0;
}

int list(const std::string& file) {
  SDLObject object;
  std::string name, err;
  int type = 0, version = 0;
  if (!object.openForReading(file, &name, &type, &version, &err)) return failure(file, err);
  bool found = false;
  int foundType = 0;
  // Components are walked with firstComponent and then nextComponent until found turns false,
  // printing "TYPE NAME" for each; any storage error stops the walk with status 1.
  if (!object.firstComponent(kSDAnyComponent, &name, &foundType, &found, &err))
    return failure(file, err);
  while (found) {
    std::printf("%d %s\n", foundType, name.c_str());
    if (!object.nextComponent(kSDAnyComponent, &name, &foundType, &found, &err))
      return failure(file, err);
  }
  return 0;
}

int show(const std::string& command, const std::string& file, int type, const std::string& name) {
  SDLObject object;
  std::string objectName, err;
  int objectType = 0, version = 0;
  if (!object.openForReading(file, &objectName, &objectType, &version, &err))
    return failure(file, err);
  // tree prints the text form of the information tree, which put-tree parses back from standard
  // input.
  if (command == "tree") {
    InformationTree tree;
    if (!readInformationTree(object, type, name, &tree, &err)) return failure(file, err);
    std::string text = formatInformationTree(tree);
    return writeStdout(text.data(), text.size()) ? 0 : failure("-", "Cannot write on file");
  }
  if (isStringType(type)) {
    std::string text;
    if (!object.getString(type, name, &text, &err)) return failure(file, err);
    // A newline is added to string output; putString strips one, so cat output fed back to put
    // stores the same text.
    text += '\n';
    return writeStdout(text.data(), text.size()) ? 0 : failure("-", "Cannot write on file");
  }
  // A type that is neither a string nor a byte sequence is refused with the storage layer's
  // wrong-type text.
  if (!isSequenceType(type)) return failure(file, storageErrorText(kSDWrongType));
  std::vector<std::uint8_t> bytes;
  if (!object.readSequenceBytes(type, name, &bytes, &err)) return failure(file, err);
  return writeStdout(bytes.data(), bytes.size()) ? 0 : failure("-", "Cannot write on file");
}

int create(const std::vector<std::string>& args) {
  int type = 0, version = 0;
  // Expects "create FILE NAME TYPE VERSION", with "--ascii" allowed only as a sixth argument;
  // without it the encoding comes from the environment.
  if (args.size() < 5 || args.size() > 6 || !parseInt(args[3], &type) ||
      !parseInt(args[4], &version) || (args.size() == 6 && args[5] != "--ascii"))
    return usage();
  StorageEncoding encoding = args.size() == 6 ? StorageEncoding::kAscii : encodingFromEnvironment();
  SDLObject object;
  std::string err;
  // The new file is closed at once, and a failure of either step is reported against FILE.
  if (!object.create(args[1], args[2], type, version, encoding, &err) || !object.close(&err))
    return failure(args[1], err);
  return 0;
}

bool putString(SDLObject& object, int type, const std::string& name, std::string text,
               std::string* err) {
  // Exactly one trailing newline is removed: "abc\n" is stored as "abc", and "abc\n\n" keeps one
  // newline.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (type == kSDString) {
    bool exists = false;
    // For kSDString the component is created first; a failed create is tolerated when exists
    // reports it is already there, so put overwrites an existing string.
    if (!object.createComponent(type, name, &exists, err) && !exists) return false;
  }
  return object.setString(type, name, text, err);
}

int change(const std::string& command, const std::string& file, int type, const std::string& name) {
  SDLObject object;
  std::string err;
  // The file is opened for update with kSDKeepFileVersion.
  if (!object.openForUpdate(file, kSDKeepFileVersion, &err)) return failure(file, err);
  bool ok = true;
  if (command == "rm") {
    // rm needs no input; the deleteComponent result decides success.
    ok = object.deleteComponent(type, name, nullptr, &err);
  } else if (command == "put-tree") {
    InformationTree tree;
    ok = parseInformationTree(readStdin(), &tree, &err) &&
         writeInformationTree(object, type, name, tree, &err);
  } else if (isStringType(type)) {
    ok = putString(object, type, name, readStdin(), &err);
  } else if (isSequenceType(type)) {
    std::string bytes = readStdin();
    // The bytes of standard input are passed on as an unsigned byte span of the same length, with
    // no text processing.
    ok = object.writeSequenceBytes(
        type, name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &err);
  } else {
    ok = false;
    err = storageErrorText(kSDWrongType);
  }
  if (!ok) return failure(file, err);
  // A failed close is reported as a failure even after the change itself succeeded.
  return object.close(&err) ? 0 : failure(file, err);
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  const std::string& command = args[0];
  if (command == "-h" || command == "-help" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  static const char* const kCommands[] = {"info", "ls",        "cat",        "tree",  "create",
                                          "put",  "put-tree",  "rm",         "pages", "heading",
                                          "refs", "endpoints", "changebars", "scan"};
  // Unknown command names are rejected before any argument check, so a misspelling gets its own
  // message before the usage text.
  if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands)) {
    std::fprintf(stderr, "krvstore: unknown command %s\n", command.c_str());
    return usage();
  }
  // info and ls take exactly one FILE; any other count falls through, runReaderCommand returns -1
  // and the four-argument check below ends in usage.
  if ((command == "info" || command == "ls") && args.size() == 2)
    return command == "info" ? info(args[1]) : list(args[1]);
  if (command == "create") return create(args);
  // Reader commands return their own status; -1 means the command or argument count was not
  // theirs, and dispatch goes on.
  if (int rc = runReaderCommand(args); rc >= 0) return rc;
  int type = 0;
  // The remaining commands all take FILE TYPE NAME; "cat f 5 n" gives four arguments with type 5.
  if (args.size() != 4 || !parseInt(args[2], &type)) return usage();
  if (command == "cat" || command == "tree") return show(command, args[1], type, args[3]);
  if (command == "put" || command == "put-tree" || command == "rm")
    return change(command, args[1], type, args[3]);
  return usage();
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
  // The program name is dropped, so args[0] is the command.
  return krv::run(std::vector<std::string>(argv + 1, argv + argc));
}
