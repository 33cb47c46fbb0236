/*
 * Takes the record lock on one claim's header in the constructor and gives it back in the
 * destructor; recno_ is nonzero only while that lock is held.
 */
#include "core/worksheet/claim_lock.h"

#include "core/clients/client_ops.h"
#include "core/store/client_tables.h"

namespace core::worksheet {

ClaimLock::ClaimLock(const std::string &g_data2, std::int64_t client_id, std::int64_t list_no)
    : ap_listc_(store::openClientTable(g_data2, "ap_listc")) {
  tables::Cursor c(*ap_listc_, "key");
  if (!c.seek(clients::claimKey(client_id, list_no))) return;
  if (!ap_listc_->tryLockRecord(c.recno())) {
    outcome_ = Outcome::inUse;
    return;
  }
  recno_ = c.recno();
  // Deleted between the look and the lock: nothing to appraise.
  ap_listc_->refresh();
  if (ap_listc_->view(recno_).deleted()) {
    ap_listc_->unlockRecord(recno_);
    // Zero keeps the destructor from unlocking this record a second time.
    recno_ = 0;
    return;
  }
  outcome_ = Outcome::held;
}

ClaimLock::~ClaimLock() {
  if (recno_) ap_listc_->unlockRecord(recno_);
}

} // namespace core::worksheet
