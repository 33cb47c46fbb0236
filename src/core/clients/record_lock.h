#pragma once

#include "tables/table.h"

#include <cstdint>

namespace core::clients {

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

} // namespace core::clients
