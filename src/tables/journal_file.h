#pragma once

#include <string>

// What the engine's journals share: how one is put in place durably, and the folder made durable.
namespace tables::detail {

void syncFolder(const std::string &folder);

// Writes `contents` as the journal `path` of `folder`: under a passing name (`path` + ".part") that
// recovery never replays, made durable, then renamed into place and the folder made durable, so a
// journal is whole from the moment it has its name. Returns its descriptor, which holds the lock that
// tells recovery in other processes that the owner is alive. Throws TableError, leaving no file.
int putJournal(const std::string &folder, const std::string &path, const std::string &contents);

// The same in two halves, for a journal written as it grows: the passing file made and locked (its
// descriptor returned), then, once every byte is written, made durable and given its name.
int openJournalPart(const std::string &path);
void nameJournal(const std::string &folder, const std::string &path, int fd);

} // namespace tables::detail
