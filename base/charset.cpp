/*
 * Converts text to UTF-8 through an iconv descriptor that the constructor opens and the destructor
 * closes. iconv may carry shift state from one convert call to the next, so the pieces go in
 * order, each starting with the bytes the last call left unused.
 */
#include "base/charset.h"

#include <iconv.h>

#include <cerrno>

namespace glim {
namespace {

iconv_t openToUtf8(const std::string& name) { return ::iconv_open("UTF-8", name.c_str()); }

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

}  // namespace

bool CharsetToUtf8::known(const std::string& name) {
  if (name.empty()) return false;
  const iconv_t cd = openToUtf8(name);
  if (cd == kNone) return false;
  ::iconv_close(cd);
  return true;
}

CharsetToUtf8::CharsetToUtf8(const std::string& name) : cd_(openToUtf8(name)) {}

CharsetToUtf8::~CharsetToUtf8() {
  if (static_cast<iconv_t>(cd_) != kNone) ::iconv_close(static_cast<iconv_t>(cd_));
}

CharsetToUtf8::Step CharsetToUtf8::convert(std::string_view in, std::string& out) {
  Step step;
  if (static_cast<iconv_t>(cd_) == kNone) {
    step.invalid = !in.empty();
    return step;
  }
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[4096];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = ::iconv(static_cast<iconv_t>(cd_), &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1)) continue;
    // A full buffer is no failure: its bytes are in out already, and from and left stand at the
    // first unconverted character, so the next round goes on there.
    if (errno == E2BIG) continue;
    step.invalid = errno == EILSEQ;
    break;  // EILSEQ, or EINVAL: a character cut off by the end
  }
  step.used = in.size() - left;
  return step;
}

}  // namespace glim
