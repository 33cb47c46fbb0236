#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tables in a folder on a file server. Byte-range locks reach the server, but a client's caches may
// serve what it read before another machine wrote, and hold back what it wrote itself: on a share,
// what is read under a lock is read past the caches, every write reaches the server before its lock
// is released, and a file's size and time are asked of the server.
namespace tables::share {

// True when the file lies on a network or FUSE file system (NFS, SMB/CIFS, FUSE, and the like).
bool onServer(int fd);

// Drops what the client cached of the file, so that the next reads come from the server.
void dropCache(int fd);
// Pushes what was written through `fd` to the server; a failure is a TableError naming `path`.
void push(int fd, const std::string &path);

struct FileState {
  std::uint64_t size = 0;
  std::int64_t timeNs = -1; // last modification
};
// The file's size and time, from the server when `fromServer` (a local disk has nothing to ask).
FileState stateOf(int fd, bool fromServer, const std::string &path);

// What can be told of the file system a folder lies on.
struct Judgement {
  enum Verdict {
    Local,  // a local disk
    Safe,   // a share whose settings were checked and are right for tables shared between machines
    Unsure, // a share whose settings cannot all be checked from here
    Unsafe, // a share with a setting known to lose other machines' writes
  } verdict = Local;
  std::string kind;                // "NFS", "SMB", "GlusterFS", "FUSE (sshfs)"...; empty for a local disk
  std::string mountPoint;
  std::vector<std::string> wrong;  // the settings found wrong, in plain words
  std::vector<std::string> unsure; // what needs to be so but cannot be checked from here
};
Judgement judge(const std::string &folder);
// The same from what the system shows of a mount: its file system type as /proc/self/mountinfo
// names it ("nfs4", "cifs", "fuse.glusterfs"), its options, and where it is mounted.
Judgement judgeMount(const std::string &fsType, const std::string &options, const std::string &mountPoint);

} // namespace tables::share
