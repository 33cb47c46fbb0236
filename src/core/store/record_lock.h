#pragma once

#include "tables/table.h"

#include <cstdint>
#include <string>

namespace core::store {

// A record lock tried once and given back when the write is done, whatever happens in between.
class RecordLock {
public:
  RecordLock(tables::Table &t, std::uint32_t recno) : t_(t), recno_(recno), held_(t.tryLockRecord(recno)) {}
  ~RecordLock() {
    if (held_) t_.unlockRecord(recno_);
  }
  RecordLock(const RecordLock &) = delete;
  RecordLock &operator=(const RecordLock &) = delete;
  bool held() const { return held_; }

private:
  tables::Table &t_;
  std::uint32_t recno_;
  bool held_;
};

// A record as a screen loaded it: where it is and its bytes then, so that a later look can tell
// whether another desktop changed or deleted it since.
struct LoadedRecord {
  std::uint32_t recno = 0;
  std::string bytes;

  enum class Since { same, changed, gone };
  static LoadedRecord of(const tables::Table &t, std::uint32_t recno) { return {recno, t.read(recno).bytes()}; }
  // Takes in what other desktops wrote, then compares.
  Since since(tables::Table &t) const {
    t.refresh();
    if (recno == 0 || recno > t.physicalCount()) return Since::gone;
    tables::Record now = t.read(recno);
    if (now.deleted()) return Since::gone;
    return now.bytes() == bytes ? Since::same : Since::changed;
  }
};

// A record kept locked from the start of an edit until its save or cancel, so that no other desktop
// edits, saves or deletes it meanwhile. The lock is the xBase record lock of the engine: it goes
// with the process, so a desktop that dies leaves none behind.
class RecordHold {
public:
  explicit RecordHold(tables::Table &t) : t_(t) {}
  ~RecordHold() { release(); }
  RecordHold(const RecordHold &) = delete;
  RecordHold &operator=(const RecordHold &) = delete;

  // False when another desktop holds the record; a record held before is given back first.
  bool take(std::uint32_t recno) {
    if (recno_ == recno && recno != 0) return true;
    release();
    if (recno == 0 || !t_.tryLockRecord(recno)) return false;
    recno_ = recno;
    return true;
  }
  void release() {
    if (recno_ != 0) t_.unlockRecord(recno_);
    recno_ = 0;
  }
  std::uint32_t recno() const { return recno_; }

private:
  tables::Table &t_;
  std::uint32_t recno_ = 0;
};

} // namespace core::store
