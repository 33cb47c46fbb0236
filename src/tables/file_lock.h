#pragma once

#include <cstdint>

// Byte-range locks on an open file, owned by the open file description (so two opens in one process
// exclude each other as two processes do). Never blocking.
namespace tables::file_lock {

// Offsets where xBase programs place their locks: record N at kRecordBase - N, the header at kHeader.
inline constexpr std::int64_t kHeader = 0x7FFFFFFE;
inline constexpr std::int64_t kRecordBase = 0x7FFFFFFE;
// The open mode: shared opens hold a read lock here, an exclusive open a write lock.
inline constexpr std::int64_t kOpenMode = 0x7FFFFFFF;

enum class Kind { Read, Write };

// True when granted; false when another holder refuses it. Other failures throw std::system_error.
bool tryLock(int fd, std::int64_t offset, Kind kind);
void unlock(int fd, std::int64_t offset);

// Whole-file locks that need no write permission, beside the byte-range ones: a read-only open holds
// the shared one, so that a file nobody may write can still be held alone by taking the exclusive
// one. True when granted or when the file system has no such locks; false when another holds it.
bool tryShareFile(int fd);
bool tryHoldFile(int fd);
// True when another open holds a lock at `offset` that a write lock there would meet.
bool heldByOther(int fd, std::int64_t offset);

} // namespace tables::file_lock
