#pragma once

#include "tables/table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace core::worksheet {

// The lock a worksheet holds on its claim for as long as it is open: the record lock of the claim's
// header in `ap_listc`, the same lock that editing or deleting the header takes. So a second
// worksheet on the claim, and any change to its header, is refused elsewhere meanwhile. The lock is
// taken through a view of `ap_listc` of its own, so that nothing else this process locks or unlocks
// in that table can let it go; it ends with the process, however that ends.
class ClaimLock {
public:
  enum class Outcome { held, inUse, missing };

  // Tries once; never waits.
  ClaimLock(const std::string &g_data2, std::int64_t client_id, std::int64_t list_no);
  ~ClaimLock();
  ClaimLock(const ClaimLock &) = delete;
  ClaimLock &operator=(const ClaimLock &) = delete;

  Outcome outcome() const { return outcome_; }
  bool held() const { return outcome_ == Outcome::held; }

  // What the adjuster is told when the claim is in use elsewhere.
  static constexpr const char *kInUse =
      "This claim in use by another user!;Its worksheet or its claim header is open on another desktop.";
  static constexpr const char *kMissing = "This claim no longer exists.";

private:
  std::unique_ptr<tables::Table> ap_listc_;
  std::uint32_t recno_ = 0;
  Outcome outcome_ = Outcome::missing;
};

} // namespace core::worksheet
