#include "generator/check_warnings.h"

#include <functional>
#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "base/run_time_error.h"
#include "base/utf8.h"
#include "bulletin/frame.h"
#include "bulletin/message_scan.h"
#include "messages/message_database.h"

namespace glim {
namespace {

// What a body row shows of its line.
constexpr std::size_t kShownBytes = kShownLineBytes;

// Whether the line reads as UTF-8 text a person typed, and where its first such character
// starts. Every byte 0x80 and above must belong to a valid sequence, and one of them must decode
// to a letter or punctuation of Latin-1, Latin Extended, General Punctuation or the euro sign.
// CP437 art seldom reads as valid UTF-8: glyphs of boxes and blocks side by side mostly make
// invalid sequences, and the valid ones mostly decode beyond Latin Extended (DB B2, a block and
// a shade, is U+06F2) or, in three bytes, beyond the symbol blocks. Either rules the line out.
std::optional<std::size_t> utf8TextAt(std::string_view line) {
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < line.size();) {
    const auto [c, length] = decodeUtf8(line, i);
    if (length == 0) return std::nullopt;
    if (length == 1) {
      ++i;
      continue;
    }
    const bool typed = (c >= 0xA0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF) ||
                       (c >= 0x2000 && c <= 0x206F) || c == 0x20AC;
    if (typed) {
      if (!first) first = i;
    } else if (length == 2 || (length == 3 && (c < 0x2000 || c > 0x2BFF))) {
      return std::nullopt;
    }
    i += length;
  }
  return first;
}

// Up to kShownBytes bytes of the line around `at` as callers see them, in UTF-8.
std::string callersView(std::string_view line, std::size_t at) {
  const std::size_t start = at < kShownBytes / 2 ? 0 : at - kShownBytes / 4;
  const std::string_view part = line.substr(start, kShownBytes);
  return (start > 0 ? "..." : "") + cp437ToUtf8(part) +
         (start + part.size() < line.size() ? "..." : "");
}

// One finding in one message: its first line and what it says there, and how many lines more.
struct Finding {
  int line = 0;
  std::string detail;
  int more = 0;

  void add(int at, const std::function<std::string()>& describe) {
    if (line == 0) {
      line = at;
      detail = describe();
    } else {
      ++more;
    }
  }
};

class Scan {
 public:
  explicit Scan(const ConfigRecord* frame) : frame_(frame) {}

  void onLine(std::string_view line) {
    if (isSeparatorLine(line)) {
      finishMessage();
      ++message_;
      lineNumber_ = 0;
      shown_ = true;
      return;
    }
    if (message_ == 0 || !shown_) return;
    if (line.find("@@") != std::string_view::npos) {
      shown_ = false;  // the preview and the bulletin end the message here
      return;
    }
    ++lineNumber_;
    if (line.size() > kShownBytes) {
      long_.add(lineNumber_, [&] { return std::to_string(line.size()); });
    }
    if (line.find('\t') != std::string_view::npos) tab_.add(lineNumber_, [] { return ""; });
    if (const std::optional<std::size_t> at = utf8TextAt(line)) {
      utf8_.add(lineNumber_, [&] { return callersView(line, *at); });
    }
  }

  std::vector<std::string> finish() {
    finishMessage();
    if (tall_ > kListedTallMessages) {
      const int more = tall_ - kListedTallMessages;
      warnings_.push_back(std::to_string(more) + " more message" + (more == 1 ? "" : "s") +
                          " whose bulletin is taller than " + std::to_string(kCallerScreenRows) +
                          " rows");
    }
    return std::move(warnings_);
  }

 private:
  std::string where(const Finding& finding) const {
    return "message " + std::to_string(message_) + ", line " + std::to_string(finding.line);
  }

  static std::string more(const Finding& finding, const std::string& lines) {
    if (finding.more == 0) return "";
    return " (and " + std::to_string(finding.more) + " more " + lines +
           (finding.more == 1 ? "" : "s") + ")";
  }

  void finishMessage() {
    if (utf8_.line != 0) {
      warnings_.push_back(where(utf8_) + " holds UTF-8 text, which callers see as \"" +
                          utf8_.detail + "\"" + more(utf8_, "line") +
                          ": to mend it, glimber --export > m.txt, edit m.txt, then glimber "
                          "--import --replace m.txt; or add the message anew with glimber --add");
    }
    if (long_.line != 0) {
      warnings_.push_back(where(long_) + " is " + long_.detail + " characters long" +
                          more(long_, "long line") + ": the bulletin shows the first " +
                          std::to_string(kShownBytes));
    }
    if (tab_.line != 0) {
      warnings_.push_back(where(tab_) + " holds a TAB" + more(tab_, "line") +
                          ": ANSI viewers skip cells there, so the coloured block breaks; put "
                          "blanks in its place (glimber --import does)");
    }
    if (message_ > 0 && frame_ != nullptr &&
        tallerThanCallersScreen(*frame_, static_cast<std::size_t>(lineNumber_)) &&
        ++tall_ <= kListedTallMessages) {
      warnings_.push_back("message " + std::to_string(message_) + ": " +
                          tallBulletinText(*frame_, static_cast<std::size_t>(lineNumber_)) +
                          ", so its top scrolls away: shorten it or split it in two");
    }
    utf8_ = long_ = tab_ = Finding{};
  }

  const ConfigRecord* frame_;
  int tall_ = 0;  // messages taller than a caller's screen
  std::vector<std::string> warnings_;
  int message_ = 0;  // before the first separator: no message
  int lineNumber_ = 0;
  bool shown_ = false;
  Finding utf8_, long_, tab_;
};

}  // namespace

std::vector<std::string> messageWarnings(const std::filesystem::path& database,
                                         const ConfigRecord* frame) {
  Scan scan(frame);
  try {
    forEachDatabaseLine(database, [&scan](std::string_view line) {
      scan.onLine(line);
      return true;
    });
  } catch (const RunTimeError&) {
    return {};
  }
  return scan.finish();
}

}  // namespace glim
