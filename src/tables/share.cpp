/*
 * Answers two questions for the table code: whether an open file needs the extra work of a share,
 * and whether a folder's mount is fit for shared tables. The first takes one statfs lookup in a
 * table of magic numbers, whose result the caller keeps and uses to decide on cache drops, pushes
 * and forced size queries. The second goes from the same lookup to the mount's line in mountinfo,
 * then to a judge for that file system, which fills the lists of wrong and unsure settings that
 * the verdict is drawn from. Nothing is remembered between calls, so each judgement reads the
 * mounts afresh.
 */
#include "tables/share.h"

#include "tables/table.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace tables::share {

namespace {

// File system magic numbers (statfs f_type) of the network and FUSE file systems.
struct Magic {
  std::uint32_t type;
  const char *kind;
};
constexpr Magic kServers[] = {
    {0x6969, "NFS"},           {0x517B, "SMB"},  {0xFF534D42, "SMB"},  {0xFE534D42, "SMB"},
    {0x65735546, "FUSE"},      {0x00C36400, "Ceph"}, {0x5346414F, "AFS"}, {0x01021997, "9P"},
    {0x73757245, "Coda"},      {0x564C, "NCP"},
};

// The null result doubles as the test for a file system not listed, so callers check it before
// using it as a name.
const char *serverKind(std::uint32_t type) {
  for (const Magic &m : kServers)
    if (m.type == type) return m.kind;
  return nullptr;
}

struct Mount {
  std::string point, fsType, source, options;
};

// /proc/self/mountinfo writes blanks and the like in paths as \ooo.
std::string unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The escape needs three characters after the backslash and an octal digit first; anything
    // else is copied as it stands. For example \040 is read in base 8 as 32, a blank.
    if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '7') {
      out += char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool under(const std::string &path, const std::string &point) {
  if (point == "/") return true;
  // The character after the prefix must be a slash, or the path must end there: /mnt/a covers
  // /mnt/a/x but not /mnt/ab.
  return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

// The mount the folder lies on: the last (the topmost) of the longest mount points above it.
Mount mountOf(const std::string &folder) {
  char real[PATH_MAX];
  // Mount points are listed as real paths, so links are resolved first; a folder that cannot be
  // resolved is compared as given.
  std::string path = ::realpath(folder.c_str(), real) ? real : folder;
  std::ifstream in("/proc/self/mountinfo");
  Mount best;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string id, parent, dev, root, point, opts, field;
    f >> id >> parent >> dev >> root >> point >> opts;
    // A varying number of optional fields stands here, closed by a lone "-"; the file system type,
    // source and options follow it.
    while (f >> field && field != "-") {
    }
    Mount m;
    m.point = unescape(point);
    f >> m.fsType >> m.source >> m.options;
    // The file system's own options come before those of the mount point, and option() returns the
    // first match.
    m.options += "," + opts;
    // With >= a later mount on the same point replaces the earlier one it covers.
    if (under(path, m.point) && m.point.size() >= best.point.size()) best = m;
  }
  return best;
}

std::vector<std::string> split(const std::string &s, char by) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string p; std::getline(in, p, by);) parts.push_back(p);
  return parts;
}

// The value of `name=` among the mount options; "" when absent, and "=" for a bare `name`.
std::string option(const Mount &m, const std::string &name) {
  for (const std::string &o : split(m.options, ',')) {
    // The "=" keeps a bare flag such as nolock apart from an absent one, so callers can test for
    // it with empty().
    if (o == name) return "=";
    if (o.rfind(name + "=", 0) == 0) return o.substr(name.size() + 1);
  }
  return {};
}

void judgeNfs(const Mount &m, Judgement &j) {
  j.kind = "NFS";
  // Attribute caching counts as off with noac, or when both the minimum and maximum file cache
  // times are 0; one of them alone is not enough.
  const bool noac = !option(m, "noac").empty() || (option(m, "acregmin") == "0" && option(m, "acregmax") == "0");
  // Locks kept on the desktop are known to lose writes; cached attributes the engine asks past,
  // but that was never tried on a server here, so it is said rather than refused.
  if (!noac)
    j.unsure.push_back("the NFS mount must not cache file attributes (mount it with actimeo=0 or noac)");
  const std::string local = option(m, "local_lock");
  if (!option(m, "nolock").empty() || (!local.empty() && local != "none"))
    j.wrong.push_back("the NFS mount keeps locks on this machine only (mount it with local_lock=none, without nolock)");
}

void judgeSmb(const Mount &m, Judgement &j) {
  j.kind = "SMB";
  if (!option(m, "nobrl").empty())
    j.wrong.push_back("the SMB mount does not send locks to the server (mount it without nobrl)");
  if (option(m, "cache") == "loose")
    j.wrong.push_back("the SMB mount caches loosely (mount it with cache=strict or cache=none)");
  // Added for every SMB mount, since this is a server setting: an SMB share is thus judged Unsure
  // at best, never Safe.
  j.unsure.push_back("the Samba share must have opportunistic locks off for the client data folder "
                     "(oplocks = no, level2 oplocks = no) and strict locking = yes");
}

std::string readWhole(const std::string &path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A GlusterFS client shows its own make-up under the hidden folder .meta of the mount: the
// translators of its graph and the command line it was started with.
void judgeGluster(const Mount &m, Judgement &j) {
  j.kind = "GlusterFS";
  const std::string meta = m.point + "/.meta/";
  DIR *dir = ::opendir((meta + "graphs/active").c_str());
  const std::string cmdline = readWhole(meta + "cmdline");
  // Both the graph and the command line are needed; with either one missing, nothing is judged
  // wrong and the settings are only named.
  if (!dir || cmdline.empty()) {
    if (dir) ::closedir(dir);
    j.unsure.push_back("the GlusterFS volume must have performance.write-behind and performance.quick-read off, and "
                       "be mounted with direct-io-mode=enable (this mount does not show its settings)");
    return;
  }
  bool writeBehind = false, quickRead = false, ioCache = false;
  while (dirent *e = ::readdir(dir)) {
    const std::string n = e->d_name;
    // The name must be longer than the suffix, so something has to precede it: "vol-quick-read"
    // matches, a bare "-quick-read" does not.
    auto ends = [&](const char *s) { return n.size() > std::strlen(s) && n.compare(n.size() - std::strlen(s), std::string::npos, s) == 0; };
    writeBehind |= ends("-write-behind");
    quickRead |= ends("-quick-read");
    ioCache |= ends("-io-cache");
  }
  ::closedir(dir);
  if (writeBehind) j.wrong.push_back("the GlusterFS volume holds writes back (set performance.write-behind off)");
  if (quickRead) j.wrong.push_back("the GlusterFS volume serves small files from a cache (set performance.quick-read off)");
  if (ioCache) j.wrong.push_back("the GlusterFS volume caches what it read (set performance.io-cache off)");
  if (cmdline.find("direct-io-mode=enable") == std::string::npos && cmdline.find("direct-io-mode=on") == std::string::npos)
    j.wrong.push_back("the GlusterFS mount lets this machine cache the files (mount it with direct-io-mode=enable)");
}

} // namespace

bool onServer(int fd) {
  // The cast compares 32 bits whatever the width or sign of f_type, which matters for values with
  // the top bit set, such as 0xFF534D42. A failed call counts as not on a server.
  struct statfs s {};
  return ::fstatfs(fd, &s) == 0 && serverKind(std::uint32_t(s.f_type)) != nullptr;
}

void dropCache(int fd) {
  // Dirty pages are kept by the kernel; every write is pushed before its lock is released anyway.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

void push(int fd, const std::string &path) {
  // Waits until the data is written, along with the file size needed to read it back; a plain
  // write may return before that.
  if (::fdatasync(fd) != 0) throw TableError("Cannot write " + path + " to the server: " + std::strerror(errno));
}

FileState stateOf(int fd, bool fromServer, const std::string &path) {
  struct statx sx {};
  // AT_EMPTY_PATH with the empty name asks about the descriptor itself, so a file renamed over the
  // path does not change the answer.
  const int flags = AT_EMPTY_PATH | (fromServer ? AT_STATX_FORCE_SYNC : AT_STATX_SYNC_AS_STAT);
  if (::statx(fd, "", flags, STATX_SIZE | STATX_MTIME, &sx) != 0)
    throw TableError("Cannot read " + path + ": " + std::strerror(errno));
  // Nanoseconds in one number, so that times compare with a single test: 2 s and 5 ns give
  // 2000000005. Table::giveBack builds its time the same way, and the two must stay alike.
  return {std::uint64_t(sx.stx_size), std::int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec};
}

Judgement judge(const std::string &folder) {
  struct statfs s {};
  if (::statfs(folder.c_str(), &s) != 0 || !serverKind(std::uint32_t(s.f_type))) return {};
  const Mount m = mountOf(folder);
  // The check above goes by magic number, this one by type name. A Ceph mount passes the first but
  // has no judge of its own, so it comes back Local and is raised to Unsure below.
  Judgement j = judgeMount(m.fsType, m.options, m.point);
  if (j.verdict == Judgement::Local) { // a network file system this program does not know by name
    j.kind = serverKind(std::uint32_t(s.f_type));
    j.unsure.push_back("this program cannot check how the " + j.kind +
                       " file system caches; it must show every machine's writes at once and pass locks to the server");
    j.verdict = Judgement::Unsure;
  }
  return j;
}

Judgement judgeMount(const std::string &fsType, const std::string &options, const std::string &mountPoint) {
  Judgement j;
  // The source stays empty because no judge reads it.
  const Mount m{mountPoint, fsType, {}, options};
  j.mountPoint = mountPoint;
  // A prefix test, so that "nfs4" is taken as well as "nfs". Further down, "fuse.glusterfs" has to
  // be tested before the general "fuse" prefix, which would match it too.
  if (fsType.rfind("nfs", 0) == 0) judgeNfs(m, j);
  else if (fsType == "cifs" || fsType == "smb3" || fsType == "smbfs") judgeSmb(m, j);
  else if (fsType == "fuse.glusterfs") judgeGluster(m, j);
  else if (fsType.rfind("fuse", 0) == 0) {
    j.kind = "FUSE (" + fsType + ")";
    j.unsure.push_back("this program cannot check how the " + j.kind +
                       " file system caches; it must show every machine's writes at once and pass locks to the server");
  } else {
    return j;
  }
  // One wrong setting outweighs any number of unsure ones, and both lists are kept for the caller.
  // An NFS mount with nolock and cached attributes has one entry in each and is Unsafe; with noac
  // and no local lock option both are empty and it is Safe.
  j.verdict = !j.wrong.empty() ? Judgement::Unsafe : !j.unsure.empty() ? Judgement::Unsure : Judgement::Safe;
  return j;
}

} // namespace tables::share
