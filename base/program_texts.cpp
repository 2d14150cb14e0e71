#include "base/program_texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "base/host_errors.h"
#include "base/printable.h"
#include "base/version.h"

namespace glim {

std::string versionText(std::string_view program) {
  return std::string(program) + " (GLIMBER) " + kVersion +
         "\nCopyright (c) 2026 The GLIMBER authors. License MIT.\n";
}

std::string usageErrorText(std::string_view program, std::string_view problem) {
  std::string text(program);
  text += ": ";
  text += printable(problem);  // it quotes the command line, whatever bytes that holds
  text += "\nTry '";
  text += program;
  text += " --help' for more information.\n";
  return text;
}

std::string getoptProblem(int result, char* const* argv, const option* longOptions) {
  // A short option that failed leaves its character in optopt; a long option its val (256 or
  // more), or 0 when no option has that name. A long option's word is the one getopt_long
  // stepped past.
  if (optopt > 0 && optopt < 256) {
    const char c = static_cast<char>(optopt);
    if (result == ':') return std::string("option requires an argument -- '") + c + "'";
    return std::string("invalid option -- '") + c + "'";
  }
  const option* found = nullptr;
  // An optopt of 0 keeps this loop from running, so a name that getopt_long could not settle goes
  // on to the prefix search below.
  for (const option* o = longOptions; o->name != nullptr && optopt != 0; ++o) {
    if (o->val == optopt) found = o;
  }
  if (found != nullptr) {
    const std::string shown = std::string("'--") + found->name + "'";
    if (result == ':') return "option " + shown + " requires an argument";
    return "option " + shown + " doesn't allow an argument";
  }
  const std::string word = argv[optind - 1];
  // For "--mes=5" the '=' is at 5, so 3 characters give "mes"; without '=' the count is huge and
  // substr stops at the word's end.
  const std::string name = word.substr(2, word.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const option* o = longOptions; o->name != nullptr; ++o) {
    // getopt_long accepts abbreviated names, so two or more options sharing this prefix make the
    // word ambiguous.
    if (std::strncmp(o->name, name.c_str(), name.size()) != 0) continue;
    possibilities += std::string(" '--") + o->name + "'";
    ++matches;
  }
  if (matches > 1) return "option '--" + name + "' is ambiguous; possibilities:" + possibilities;
  return "unrecognized option '" + word + "'";
}

}  // namespace glim
