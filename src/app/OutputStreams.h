// The output stream family: every message goes to a stream that the caller hands in.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace krv {

// Severity of a finished line; a log stream writes lines at or above its threshold.
enum LogLevel : int { kLogDebug = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

class KWOutputStream {
 public:
  virtual ~KWOutputStream() = default;
  virtual void append(std::string_view text) = 0;
  virtual void endLine(int level = kLogInfo) = 0;
  virtual void clear() = 0;
  virtual void writeLine(std::string_view line) = 0;

  KWOutputStream& operator<<(std::string_view text) {
    append(text);
    return *this;
  }
  KWOutputStream& operator<<(const char* text) {
    append(text);
    return *this;
  }
  KWOutputStream& operator<<(const std::string& text) {
    append(text);
    return *this;
  }
  KWOutputStream& operator<<(long long number) {
    append(std::to_string(number));
    return *this;
  }
  KWOutputStream& operator<<(int number) { return *this << static_cast<long long>(number); }
  KWOutputStream& operator<<(unsigned number) { return *this << static_cast<long long>(number); }
  KWOutputStream& operator<<(long number) { return *this << static_cast<long long>(number); }
  KWOutputStream& operator<<(unsigned long number) {
    return *this << static_cast<long long>(number);
  }
  KWOutputStream& operator<<(char c) {
    append(std::string_view(&c, 1));
    return *this;
  }

  // Appends text, splitting at line breaks into finished lines of the given level.
  void print(std::string_view text, int level = kLogInfo);
};

class KWLogStream : public KWOutputStream {
 public:
  explicit KWLogStream(int threshold = kLogDebug) : threshold_(threshold) {}
  void append(std::string_view text) override { pending_.append(text); }
  void endLine(int level = kLogInfo) override;
  void clear() override { pending_.clear(); }
  void setThreshold(int threshold) { threshold_ = threshold; }
  int threshold() const { return threshold_; }

 private:
  std::string pending_;
  int threshold_;
};

class KWConsoleStream : public KWLogStream {
 public:
  using KWLogStream::KWLogStream;
};

// Standard output in large blocks: a batch command prints a line per document, and a write per
// line cost a third of the run. A terminal still sees each line as it is finished. Whatever is
// held back goes out before anything is written to standard error and when the stream ends.
class ConsoleOutputStream final : public KWConsoleStream {
 public:
  explicit ConsoleOutputStream(int threshold = kLogDebug);
  ~ConsoleOutputStream() override;
  void writeLine(std::string_view line) override;

 private:
  bool terminal_;
};

class ConsoleErrorStream final : public KWConsoleStream {
 public:
  using KWConsoleStream::KWConsoleStream;
  void writeLine(std::string_view line) override;
};

// Writes to a FILE the caller owns; writes nothing while none is set.
class KWFileOutputStream final : public KWConsoleStream {
 public:
  explicit KWFileOutputStream(std::FILE* file = nullptr) : file_(file) {}
  void setFile(std::FILE* file) { file_ = file; }
  void writeLine(std::string_view line) override;

 private:
  std::FILE* file_;
};

// Hands "#<tool># <line>" to the application's log-line output.
class KWAppLog final : public KWLogStream {
 public:
  using KWLogStream::KWLogStream;
  void writeLine(std::string_view line) override;
};

// Broadcasts each line, quoted, as the given message through the broker. The sending is plugged
// in by the broker client; without it the line is dropped.
class KWBroadcastLog final : public KWLogStream {
 public:
  using Sender = std::function<void(int message, std::string_view quotedLine)>;
  explicit KWBroadcastLog(int message, int threshold = kLogDebug)
      : KWLogStream(threshold), message_(message) {}
  static void setSender(Sender sender);
  void writeLine(std::string_view line) override;

 private:
  int message_;
};

class KWStringOutputStream final : public KWOutputStream {
 public:
  void append(std::string_view text) override { text_.append(text); }
  void endLine(int = kLogInfo) override { text_.push_back('\n'); }
  void clear() override { text_.clear(); }
  void writeLine(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Drops everything written to it: for callers that must pass a stream but want no output.
class KWNullOutputStream final : public KWOutputStream {
 public:
  void append(std::string_view) override {}
  void endLine(int) override {}
  void clear() override {}
  void writeLine(std::string_view) override {}
};
// The one shared null stream.
KWOutputStream& nullOutputStream();

// Quotes a string the way line-oriented files and message bodies do: bare when non-empty and
// free of blanks and quotes, else in double quotes with '"' and '\' escaped.
std::string quoteString(std::string_view text, bool force = false);

}  // namespace krv
