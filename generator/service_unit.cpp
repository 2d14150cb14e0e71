#include "generator/service_unit.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "files/host_path.h"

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

std::string unquoted(const std::string& value) {
  if (value.size() < 2 || value.front() != value.back()) return value;
  if (value.front() == '\'') return value.substr(1, value.size() - 2);
  if (value.front() != '"') return value;
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

// The last User= of the [Service] section of `unit`; none when it says nothing of it.
std::optional<std::string> userOf(const std::filesystem::path& unit) {
  std::ifstream in(unit);
  std::optional<std::string> user;
  bool service = false;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.starts_with('[')) service = line == "[Service]";
    if (service && line.starts_with("User=")) user = trimmed(line.substr(5));
  }
  if (user && user->empty()) user = "root";  // an empty User= resets it to systemd's default
  return user;
}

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

// User= as systemd gives it to the instance: the unit file that wins (the administrator's in
// <etc>, else the package's), then every drop-in in the order of their names.
std::string unitUser(const std::string& unit, const ServicePlaces& places) {
  const std::filesystem::path local = places.etc / "systemd" / "system";
  std::optional<std::string> user;
  bool unitFound = false;
  std::vector<std::filesystem::path> unitDirectories = {local};
  unitDirectories.insert(unitDirectories.end(), places.packagedUnits.begin(),
                         places.packagedUnits.end());
  for (const std::filesystem::path& directory : unitDirectories) {
    for (const char* name : {unit.c_str(), kTemplate}) {
      std::error_code ec;
      if (unitFound || !std::filesystem::is_regular_file(directory / name, ec)) continue;
      unitFound = true;
      user = userOf(directory / name);
    }
  }
  std::vector<std::filesystem::path> dropIns;
  for (auto it = unitDirectories.rbegin(); it != unitDirectories.rend(); ++it) {
    for (const std::string& name : {std::string(kTemplate), unit}) {
      for (const auto& file : sortedConfFiles(*it / (name + ".d"))) dropIns.push_back(file);
    }
  }
  std::stable_sort(dropIns.begin(), dropIns.end(),
                   [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  for (const std::filesystem::path& file : dropIns) {
    if (const auto said = userOf(file)) user = said;
  }
  if (!unitFound && !user) return kPackagedUser;
  return user.value_or("root");
}

// GLM of a board on the host, through the board's own drive mapping; none when it cannot be
// told (unset, relative, a drive without its mapping).
std::optional<std::filesystem::path> installationOf(
    const std::map<std::string, std::string>& environment) {
  const auto glm = environment.find("GLM");
  if (glm == environment.end() || glm->second.empty()) return std::nullopt;
  const std::string& text = glm->second;
  if (isHostStylePath(text)) return std::filesystem::path(text);
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const auto drive = environment.find(std::string("GLM_DRIVE_") + letter);
  if (drive == environment.end() || drive->second.empty()) return std::nullopt;
  std::string rest = text.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  const std::size_t start = rest.find_first_not_of('/');
  rest.erase(0, start == std::string::npos ? rest.size() : start);
  return resolveLetterCase(std::filesystem::path(drive->second) / rest);
}

}  // namespace

std::map<std::string, std::string> readEnvironmentFile(const std::filesystem::path& file) {
  std::map<std::string, std::string> environment;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trimmed(line.substr(0, equals));
    if (key.starts_with("export ")) key = trimmed(key.substr(7));
    environment[key] = unquoted(trimmed(line.substr(equals + 1)));
  }
  return environment;
}

std::optional<ServiceBoard> boardNaming(const std::filesystem::path& installation,
                                        const ServicePlaces& places) {
  for (const std::filesystem::path& conf : sortedConfFiles(places.etc / "glimber")) {
    std::map<std::string, std::string> environment = readEnvironmentFile(conf);
    const std::optional<std::filesystem::path> named = installationOf(environment);
    std::error_code ec;
    if (!named || !std::filesystem::equivalent(*named, installation, ec) || ec) continue;
    ServiceBoard board;
    board.board = conf.stem().string();
    board.conf = conf;
    board.unit = "glimber@" + board.board + ".service";
    board.environment = std::move(environment);
    board.user = unitUser(board.unit, places);
    return board;
  }
  return std::nullopt;
}

}  // namespace glim
