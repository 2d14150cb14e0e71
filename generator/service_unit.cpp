/*
 * Works out what systemd would give a board's service, by reading the files itself. boardNaming
 * goes through the board files in <etc>/glimber, parses each as an environment file and takes the
 * first whose GLM is the installation asked for. For that board unitFiles collects the unit file
 * and its drop-ins, from which unitUser and readSandbox take the user and the writable paths.
 * Later files override earlier ones, so the order of the drop-ins decides the result.
 */
#include "generator/service_unit.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "files/host_path.h"
#include "store/sandbox_paths.h"

namespace glim {
namespace {

constexpr char kTemplate[] = "glimber@.service";
// The package's own User=, for a board whose unit file cannot be found.
constexpr char kPackagedUser[] = "glimber";

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The last User= of the [Service] section of `unit`; none when it says nothing of it.
std::optional<std::string> userOf(const std::filesystem::path& unit) {
  std::ifstream in(unit);
  std::optional<std::string> user;
  bool service = false;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    // Each section header switches the flag, so a User= in another section is passed over.
    if (line.starts_with('[')) service = line == "[Service]";
    if (service && line.starts_with("User=")) user = trimmed(line.substr(5));
  }
  if (user && user->empty()) user = "root";  // an empty User= resets it to systemd's default
  return user;
}

// A directory that is missing or unreadable gives an empty list, not an error. The sort is needed
// because directory iteration has no set order.
std::vector<std::filesystem::path> sortedConfFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".conf") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  return files;
}

// The files systemd reads for the instance `unit`: the unit file that wins (the administrator's
// in <etc>, else the package's), when there is one, then every drop-in in the order of their
// names.
struct UnitFiles {
  std::optional<std::filesystem::path> unit;
  std::vector<std::filesystem::path> dropIns;
};

UnitFiles unitFiles(const std::string& unit, const ServicePlaces& places) {
  UnitFiles files;
  const std::filesystem::path local = places.etc / "systemd" / "system";
  std::vector<std::filesystem::path> unitDirectories = {local};
  unitDirectories.insert(unitDirectories.end(), places.packagedUnits.begin(),
                         places.packagedUnits.end());
  for (const std::filesystem::path& directory : unitDirectories) {
    for (const char* name : {unit.c_str(), kTemplate}) {
      std::error_code ec;
      // The first hit wins: directories come in order, <etc> first, and within one directory the
      // instance's own file goes before the template.
      if (files.unit || !std::filesystem::is_regular_file(directory / name, ec)) continue;
      files.unit = directory / name;
    }
  }
  // Walks the directories backwards, the template's drop-ins before the instance's. The stable
  // sort below keeps this order among equal names, so of two files called 10-user.conf the one in
  // <etc> is read last and its User= holds.
  for (auto it = unitDirectories.rbegin(); it != unitDirectories.rend(); ++it) {
    for (const std::string& name : {std::string(kTemplate), unit}) {
      for (const auto& file : sortedConfFiles(*it / (name + ".d"))) files.dropIns.push_back(file);
    }
  }
  std::stable_sort(files.dropIns.begin(), files.dropIns.end(),
                   [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  return files;
}

// User= as systemd gives it to the instance.
std::string unitUser(const UnitFiles& files) {
  std::optional<std::string> user;
  if (files.unit) user = userOf(*files.unit);
  for (const std::filesystem::path& file : files.dropIns) {
    // A drop-in that does not mention User= leaves the earlier value alone.
    if (const auto said = userOf(file)) user = said;
  }
  // The packaged user stands in only when neither a unit file nor a drop-in says anything; a unit
  // file without User= means root, as in systemd.
  if (!files.unit && !user) return kPackagedUser;
  return user.value_or("root");
}

// A file that cannot be opened reads as empty and so adds no settings.
std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ProtectSystem= and ReadWritePaths= as systemd gives them to the instance; the package's own
// without a unit file.
void readSandbox(const UnitFiles& files, ServiceBoard& board) {
  std::optional<std::string> protect;
  const auto add = [&](const std::filesystem::path& file) {
    const std::string text = readWhole(file);
    // The list is carried from file to file, because an empty ReadWritePaths= in a drop-in clears
    // what earlier files added.
    addReadWritePaths(text, board.writablePaths);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      line = trimmed(line);
      if (line.starts_with("ProtectSystem=")) protect = trimmed(line.substr(14));
    }
  };
  if (files.unit) {
    add(*files.unit);
  } else {
    protect = "strict";
    board.writablePaths.emplace_back(kUnitWritablePath);
  }
  for (const std::filesystem::path& file : files.dropIns) add(file);
  // Only "strict" makes the whole tree read-only; "full" and "true" protect just some system
  // directories.
  board.readOnlySystem = protect == "strict";
}

// GLM of a board on the host, through the board's own drive mapping; none when it cannot be
// told (unset, relative, a drive without its mapping).
std::optional<std::filesystem::path> installationOf(
    const std::map<std::string, std::string>& environment) {
  const auto glm = environment.find("GLM");
  if (glm == environment.end() || glm->second.empty()) return std::nullopt;
  const std::string& text = glm->second;
  if (isHostStylePath(text)) return std::filesystem::path(text);
  // unitHostPath would place a path without a drive under "/", so such a GLM is turned away here
  // first.
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> host = unitHostPath(text, environment);
  if (!host) return std::nullopt;
  return resolveLetterCase(*host);
}

}  // namespace

// "ReadWritePaths=-/srv/a +/srv/b" adds /srv/a and /srv/b to those already in `paths`; the key
// with nothing after it empties the list.
void addReadWritePaths(std::string_view unitText, std::vector<std::filesystem::path>& paths) {
  constexpr std::string_view kKey = "ReadWritePaths=";
  for (std::size_t at = 0, end; at < unitText.size(); at = end + 1) {
    // Without a final newline find gives npos; the minimum turns that into the end of the text, so
    // the last line is read and the loop then stops.
    end = std::min(unitText.find('\n', at), unitText.size());
    std::string_view line = unitText.substr(at, end - at);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) paths.clear();
    for (std::size_t start; (start = line.find_first_not_of(" \t\r")) != std::string_view::npos;) {
      line.remove_prefix(start);
      std::string_view word = line.substr(0, std::min(line.find_first_of(" \t\r"), line.size()));
      // "-" and "+" are systemd's prefixes to a path, not part of it.
      line.remove_prefix(word.size());
      while (word.starts_with('-') || word.starts_with('+')) word.remove_prefix(1);
      if (!word.empty()) paths.emplace_back(std::string(word));
    }
  }
}

// With GLM_DRIVE_C=/srv/c, "C:\BBS\GLM\" becomes /srv/c/BBS/GLM. A drive without a mapping gives
// none.
std::optional<std::filesystem::path> unitHostPath(
    std::string_view text, const std::map<std::string, std::string>& environment) {
  std::string rest(text);
  std::filesystem::path base = "/";
  if (!isHostStylePath(text)) {
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
      const auto drive = environment.find(std::string("GLM_DRIVE_") + letter);
      if (drive == environment.end() || drive->second.empty()) return std::nullopt;
      base /= drive->second;
      rest.erase(0, 2);
    }
    std::replace(rest.begin(), rest.end(), '\\', '/');
  }
  // Joining a path that begins with "/" would replace `base` and lose the drive's directory, so
  // the leading slashes go first.
  const std::size_t start = rest.find_first_not_of('/');
  rest.erase(0, start == std::string::npos ? rest.size() : start);
  std::filesystem::path path = (base / rest).lexically_normal();
  // A trailing slash leaves an empty file name; dropping it gives one spelling for a directory,
  // while the root stays as it is.
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path;
}

std::map<std::string, std::string> parseEnvironmentText(std::string_view text) {
  // The same rules as packaging/50-glimber's reader, which the login message uses.
  enum class State {
    PreKey,
    Key,
    PreValue,
    Value,
    Escape,
    Single,
    Double,
    DoubleEscape,
    Comment,
    CommentEscape
  };
  std::map<std::string, std::string> environment;
  State state = State::PreKey;
  std::string key, value;
  std::size_t kept = 0;  // the value's length without its trailing blanks (unquoted ones)
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto take = [&] {
    // Blanks before the "=" do not belong to the key: "GLM =x" sets GLM.
    key.erase(key.find_last_not_of(" \t") + 1);
    environment[key] = value;  // a later assignment wins
    key.clear();
    value.clear();
    kept = 0;
  };
  std::string all(text);
  // The added newline ends a last assignment that has none. A quote still open at the end takes it
  // into the value instead, and that assignment is dropped.
  all += '\n';
  std::replace(all.begin(), all.end(), '\r', '\n');
  for (const char c : all) {
    switch (state) {
      case State::PreKey:
        if (c == '#' || c == ';') {
          state = State::Comment;
        } else if (!blank(c) && c != '\n') {
          key = c;
          state = State::Key;
        }
        break;
      case State::Key:
        if (c == '\n') {
          // A line without "=" assigns nothing.
          key.clear();
          state = State::PreKey;
        } else if (c == '=') {
          state = State::PreValue;
        } else {
          key += c;
        }
        break;
      case State::PreValue:
        if (c == '\n') {
          take();
          state = State::PreKey;
        } else if (c == '\'') {
          state = State::Single;
        } else if (c == '"') {
          state = State::Double;
        } else if (c == '\\') {
          state = State::Escape;
        } else if (!blank(c)) {
          value += c;
          kept = value.size();
          state = State::Value;
        }
        break;
      case State::Value:
        if (c == '\n') {
          // Cuts the trailing blanks that were added before it was known whether more text would
          // follow.
          value.resize(kept);
          take();
          state = State::PreKey;
        } else if (c == '\\') {
          state = State::Escape;
        } else {
          value += c;
          if (!blank(c)) kept = value.size();
        }
        break;
      case State::Escape:
        // A backslash takes the next character; before a line end it continues the line.
        if (c != '\n') {
          value += c;
          kept = value.size();
        }
        state = State::Value;
        break;
      case State::Single:
        if (c == '\'') {
          // Quoted blanks count as kept. Going back to PreValue lets further pieces join on: 'a
          // b'"c" gives a bc.
          kept = value.size();
          state = State::PreValue;
        } else {
          value += c;
        }
        break;
      case State::Double:
        if (c == '"') {
          kept = value.size();
          state = State::PreValue;
        } else if (c == '\\') {
          state = State::DoubleEscape;
        } else {
          value += c;
        }
        break;
      case State::DoubleEscape:
        // Inside double quotes a backslash escapes only these four and otherwise stays: "C:\GLM"
        // in quotes keeps its backslash, while unquoted it becomes C:GLM.
        if (c == '"' || c == '\\' || c == '`' || c == '$') {
          value += c;
        } else if (c != '\n') {
          value += '\\';
          value += c;
        }
        state = State::Double;
        break;
      case State::Comment:
        // A backslash at the end of a comment line carries the comment on to the next line.
        if (c == '\\') {
          state = State::CommentEscape;
        } else if (c == '\n') {
          state = State::PreKey;
        }
        break;
      case State::CommentEscape:
        state = State::Comment;
        break;
    }
  }
  return environment;
}

std::map<std::string, std::string> readEnvironmentFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return parseEnvironmentText(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::optional<ServiceBoard> boardNaming(const std::filesystem::path& installation,
                                        const ServicePlaces& places) {
  for (const std::filesystem::path& conf : sortedConfFiles(places.etc / "glimber")) {
    std::map<std::string, std::string> environment = readEnvironmentFile(conf);
    const std::optional<std::filesystem::path> named = installationOf(environment);
    std::error_code ec;
    // equivalent() compares the directories themselves, so links and different spellings still
    // match. It reports an error for a path that does not exist, and that board is skipped.
    if (!named || !std::filesystem::equivalent(*named, installation, ec) || ec) continue;
    ServiceBoard board;
    board.board = conf.stem().string();
    board.conf = conf;
    board.unit = "glimber@" + board.board + ".service";
    board.environment = std::move(environment);
    const UnitFiles files = unitFiles(board.unit, places);
    board.user = unitUser(files);
    readSandbox(files, board);
    return board;
  }
  return std::nullopt;
}

}  // namespace glim
