#pragma once

#include <string>
#include <string_view>
#include <vector>

// File names as the program looks for them: table files come from installations that wrote their
// names in any case, so a name is found in its folder whatever the case of its letters.
namespace core::shell {

// The path of the file `name` in `folder` (the folder text taken as it stands, so a folder value
// without its trailing "/" finds nothing), matched without regard to case; empty when there is none.
std::string findFile(const std::string &folder, std::string_view name);
bool fileExists(const std::string &folder, std::string_view name);

// The folder of a chosen file, with its trailing "/".
std::string folderOf(const std::string &path);

// A folder value with exactly one trailing "/".
std::string asFolder(std::string_view folder);

// Who may use a folder the program creates: the per-user program folder is the user's alone; a
// client data folder is shared with the group (other desktops' users), never with anyone else.
enum class FolderAccess { user, group };

// Creates the folder and the folders above it when missing, each with the given access whatever the
// umask (folders that exist are left as they are); false when that fails.
bool makeFolder(const std::string &folder, FolderAccess access = FolderAccess::group);

// Makes a folder the user's alone (0700) and the files named in it (those present) readable and
// writable by the user alone (0600): for the per-user folder, which an older version left open.
void makePrivate(const std::string &folder, const std::vector<std::string> &files);

// The files of a shared folder, as desktops of one group share them: read and write for the owner
// and the group, nothing for others (0660). Files this user does not own are left as they are.
void shareWithGroup(const std::string &folder, const std::vector<std::string> &files);

// The permissions of a file of client data the user writes out (a claim file, a report's PDF):
// read and write for the user alone, or what the umask leaves of that. A file replaced keeps its
// own permissions less anything for others.
unsigned privateFileMode();
unsigned replacedFileMode(unsigned existing);

} // namespace core::shell
