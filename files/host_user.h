#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace glim {

// A user of the host, as the password database names it.
struct HostUser {
  std::string name;  // "uid 1234" for an id the database does not know
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<HostUser> userNamed(const std::string& name);
// The user with `uid`; one the database does not know gets `gid` and a name made of the number.
HostUser userWithId(uid_t uid, gid_t gid);
// The user whose rights the process has now (its real id).
HostUser currentUser();

// While it lives, the process reads and writes files with the rights of `user`: its real and
// effective ids, its group and its supplementary groups, as a program that user runs would. Only
// root can take them, and takes root's back when it goes. Raises the mapped RunTimeError when
// the ids cannot be changed.
class FileRightsOf {
 public:
  explicit FileRightsOf(const HostUser& user);
  ~FileRightsOf();
  FileRightsOf(const FileRightsOf&) = delete;
  FileRightsOf& operator=(const FileRightsOf&) = delete;

 private:
  bool changed_ = false;
  gid_t gid_ = 0;
  std::vector<gid_t> groups_;
};

}  // namespace glim
