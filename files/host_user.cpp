/*
 * Looks users up in the password database and lets the process work on files as one of them for a
 * time. The lookups copy what they need into a HostUser, so nothing refers to the lookup buffer
 * afterwards. FileRightsOf remembers the process's group and supplementary groups, then switches
 * groups, gid and uid in that order; its destructor goes back starting with the uid. It acts only
 * if the constructor got through all three steps.
 */
#include "files/host_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/host_errors.h"

namespace glim {
namespace {

std::optional<HostUser> fromEntry(const passwd* entry) {
  if (entry == nullptr) return std::nullopt;
  return HostUser{entry->pw_name, entry->pw_uid, entry->pw_gid};
}

std::vector<gid_t> supplementaryGroups(const HostUser& user) {
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When the array is too small, getgrouplist returns -1 and puts the needed number in count: a
  // user in 100 groups fails at 64, then fits.
  while (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return groups;
}

}  // namespace

std::optional<HostUser> userNamed(const std::string& name) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // An unknown name is no error here: the call returns 0 and leaves found null, which fromEntry
  // turns into nullopt.
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0) {
    return std::nullopt;
  }
  return fromEntry(found);
}

HostUser userWithId(uid_t uid, gid_t gid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return *fromEntry(found);
  }
  return HostUser{"uid " + std::to_string(uid), uid, gid};
}

HostUser currentUser() { return userWithId(::getuid(), ::getgid()); }

FileRightsOf::FileRightsOf(const HostUser& user) {
  if (::geteuid() != 0 || user.uid == 0) return;
  gid_ = ::getgid();
  const int count = ::getgroups(0, nullptr);
  groups_.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  if (count > 0 && ::getgroups(count, groups_.data()) < 0) raiseHostError(errno, {});
  // A user the database does not know has no supplementary groups.
  const std::vector<gid_t> groups =
      userNamed(user.name) ? supplementaryGroups(user) : std::vector<gid_t>{user.gid};
  // The saved ids stay root's, so that the rights can be taken back.
  if (::setgroups(groups.size(), groups.data()) != 0) raiseHostError(errno, {});
  if (::setresgid(user.gid, user.gid, 0) != 0) {
    // Saved first, because the calls that undo the earlier steps may overwrite errno. The
    // destructor does not run after a throwing constructor, so the undoing happens here.
    const int error = errno;
    ::setgroups(groups_.size(), groups_.data());
    raiseHostError(error, {});
  }
  // The uid goes last: without root's effective uid the group calls above would be refused.
  if (::setresuid(user.uid, user.uid, 0) != 0) {
    const int error = errno;
    ::setresgid(gid_, gid_, gid_);
    ::setgroups(groups_.size(), groups_.data());
    raiseHostError(error, {});
  }
  changed_ = true;
}

FileRightsOf::~FileRightsOf() {
  if (!changed_) return;
  // Root's ids come back first: only then may the groups change.
  if (::setresuid(0, 0, 0) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
      ::setgroups(groups_.size(), groups_.data()) != 0) {
    std::abort();  // a program left with another user's rights must not go on
  }
}

}  // namespace glim
