#include "app/OutputStreams.h"

#include <unistd.h>

#include "app/KWApp.h"

namespace krv {

void KWOutputStream::print(std::string_view text, int level) {
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    append(text.substr(start, nl - start));
    endLine(level);
    start = nl + 1;
  }
  if (start < text.size()) append(text.substr(start));
}

void KWLogStream::endLine(int level) {
  if (level >= threshold_) writeLine(pending_);
  pending_.clear();
}

namespace {
// Set once, before the first line: a buffer of this size means one write per 64 KiB of lines.
bool prepareStandardOutput() {
  static const bool terminal = [] {
    if (::isatty(STDOUT_FILENO)) return true;
    static char buffer[64 * 1024];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return false;
  }();
  return terminal;
}
}  // namespace

ConsoleOutputStream::ConsoleOutputStream(int threshold)
    : KWConsoleStream(threshold), terminal_(prepareStandardOutput()) {}

ConsoleOutputStream::~ConsoleOutputStream() { std::fflush(stdout); }

// A reader that went away (a pipe to head) ends the process by SIGPIPE as it ends any filter;
// where SIGPIPE is ignored the writes fail with EPIPE, and the rest is dropped without a word.
void ConsoleOutputStream::writeLine(std::string_view line) {
  // The process has one thread; a listing of a big system is a hundred thousand lines, and
  // the stream's lock for each would cost more than copying the line.
  if (ferror_unlocked(stdout)) return;
  fwrite_unlocked(line.data(), 1, line.size(), stdout);
  fputc_unlocked('\n', stdout);
  if (terminal_) std::fflush(stdout);
}

void ConsoleErrorStream::writeLine(std::string_view line) {
  std::fflush(stdout);  // lines printed before this one stay before it in a shared file
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void KWFileOutputStream::writeLine(std::string_view line) {
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void KWAppLog::writeLine(std::string_view line) {
  KWApp* app = KWApp::instance();
  if (!app) return;
  std::string out = "#";
  out += app->toolName();
  out += "# ";
  out += line;
  app->outputLogLine(out);
}

namespace {
KWBroadcastLog::Sender& broadcastSender() {
  static KWBroadcastLog::Sender sender;
  return sender;
}
}  // namespace

void KWBroadcastLog::setSender(Sender sender) { broadcastSender() = std::move(sender); }

void KWBroadcastLog::writeLine(std::string_view line) {
  if (broadcastSender()) broadcastSender()(message_, quoteString(line, true));
}

std::string quoteString(std::string_view text, bool force) {
  bool bare =
      !force && !text.empty() && text.find_first_of(" \t\n\r\v\f\"") == std::string_view::npos;
  if (bare) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

KWOutputStream& nullOutputStream() {
  static KWNullOutputStream stream;
  return stream;
}

}  // namespace krv
