// Arbitrary bytes as GLIMBER.CFG: both readers end normally or with error 6 or 62 only, and agree
// with a reference reader written here from the file rules. A record that reads fine comes back
// equal through writeConfig and readConfig. The first input byte may put the rest across the
// reader's 64 KiB buffer edge (a long first line), so the refills are exercised too.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_time_error.h"
#include "config/config_record.h"
#include "fuzz/scratch_files.h"

using glim::ConfigRecord;
using glim::RunTimeError;

namespace {

[[noreturn]] void fault(const char* what) { fuzzing::fault("fuzz_config_reader", what); }

const std::string& scratchDir() { return fuzzing::scratchDir("glim_fuzz_cfg"); }

using fuzzing::writeFile;

// The reading rules, independently: CR LF, a lone CR or a lone LF ends a line (and a number),
// Ctrl-Z ends the file.
struct Reference {
  std::string_view bytes;
  std::size_t pos = 0;

  int peek() const { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : -1; }
  bool atEnd() const { return peek() < 0 || peek() == 0x1A; }

  std::string textLine() {
    std::string line;
    bool any = false;
    for (;;) {
      int c = peek();
      if (c < 0 || c == 0x1A) {
        if (!any) throw RunTimeError(glim::kInputPastEnd);
        return line;
      }
      ++pos;
      if (c == '\r') {
        if (peek() == '\n') ++pos;
        return line;
      }
      if (c == '\n') return line;
      line.push_back(static_cast<char>(c));
      any = true;
    }
  }

  std::int16_t number() {
    while (peek() == ' ') ++pos;
    if (atEnd()) throw RunTimeError(glim::kInputPastEnd);
    std::string token;
    for (int c = peek(); c >= 0 && c != ',' && c != ' ' && c != '\r' && c != '\n' && c != 0x1A;
         c = peek()) {
      ++pos;
      if (c != '\t') token.push_back(static_cast<char>(c));
    }
    while (peek() == ' ' || peek() == '\t') ++pos;
    if (peek() == '\r') {
      ++pos;
      if (peek() == '\n') ++pos;
    } else if (peek() == '\n' || peek() == ',') {
      ++pos;
    }
    // Sign, digits, point, fraction; the value as a long double is exact enough for the
    // 16-bit range and for telling a tie (x.5 exactly) from a value beyond it.
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    long double whole = 0;
    bool huge = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      whole = whole * 10 + (token[i] - '0');
      if (whole > 1e7L) huge = true;
    }
    int firstFraction = -1;
    bool restNonZero = false;
    if (i < token.size() && token[i] == '.') {
      for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        if (firstFraction < 0)
          firstFraction = token[i] - '0';
        else if (token[i] != '0')
          restNonZero = true;
      }
    }
    if (huge) throw RunTimeError(glim::kOverflow);
    long magnitude = static_cast<long>(whole);
    if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || magnitude % 2 == 1)))
      ++magnitude;
    long value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) throw RunTimeError(glim::kOverflow);
    return static_cast<std::int16_t>(value);
  }
};

// The reference record, or the code it fails with.
struct Outcome {
  std::optional<ConfigRecord> record;
  int code = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome referenceRead(std::string_view bytes, bool version4) {
  Reference in{bytes};
  Outcome outcome;
  try {
    ConfigRecord r;
    r.colorOutputFile = in.textLine();
    r.monoOutputFile = in.textLine();
    r.destinationPath = in.textLine();
    if (!version4) r.databaseFile = in.textLine();
    r.prefaceText = in.textLine();
    r.displayOptions = in.textLine();
    r.leadingBlankLines = in.number();
    r.trailingBlankLines = in.number();
    r.retrievalMode = in.number();
    r.messageCount = in.number();
    r.nextMessage = in.number();
    outcome.record = r;
  } catch (const RunTimeError& e) {
    outcome.code = e.code();
  }
  return outcome;
}

Outcome programRead(const std::string& path, bool version4) {
  Outcome outcome;
  try {
    outcome.record = version4 ? glim::readVersion4Config(path) : glim::readConfig(path);
  } catch (const RunTimeError& e) {
    if (e.code() != glim::kOverflow && e.code() != glim::kInputPastEnd) fault("unexpected code");
    outcome.code = e.code();
  }
  return outcome;
}

bool hasLineEndBytes(const std::string& text) {
  return text.find_first_of("\r\x1a") != std::string::npos;
}

void checkRoundTrip(const ConfigRecord& record) {
  for (const std::string* text :
       {&record.colorOutputFile, &record.monoOutputFile, &record.destinationPath,
        &record.databaseFile, &record.prefaceText, &record.displayOptions}) {
    if (hasLineEndBytes(*text)) fault("a text read from a line holds CR or Ctrl-Z");
  }
  const std::string out = scratchDir() + "/OUT.CFG";
  glim::writeConfig(out, record);
  std::ifstream in(out, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (written != glim::configFileText(record)) fault("writeConfig wrote other bytes");
  if (glim::readConfig(out) != record) fault("the record did not come back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes;
  if (size > 0 && data[0] >= 0xF0) {
    // A first line that ends a few bytes short of the 64 KiB buffer, so the rest straddles it.
    bytes.assign(65536 - (data[0] - 0xF0) * 3, 'A');
    ++data;
    --size;
  }
  bytes.append(reinterpret_cast<const char*>(data), size);
  const std::string path = scratchDir() + "/GLIMBER.CFG";
  writeFile(path, bytes);

  for (bool version4 : {false, true}) {
    Outcome got = programRead(path, version4);
    Outcome want = referenceRead(bytes, version4);
    if (!(got == want)) fault(version4 ? "version-4 reader differs" : "reader differs");
    if (got.record) checkRoundTrip(*got.record);
  }
  return 0;
}
