/*
 * Deletes a claim from four tables in one unit of work. The header is found and locked first, then
 * the removals are queued with the line items ahead of the header, and commit carries them out
 * together.
 */
#include "core/clients/claim_delete.h"

#include "core/clients/client_ops.h"
#include "core/clients/record_lock.h"
#include "tables/journal.h"

namespace core::clients {

namespace {

// Queues the removal of every record of `table` whose key begins with the claim key.
std::size_t queueClaimRecords(tables::UnitOfWork &unit, tables::Table &table, const std::string &key) {
  std::size_t n = 0;
  tables::Cursor c(table, "key");
  for (bool more = c.seek(key); more && c.key().compare(0, key.size(), key) == 0; more = c.next()) {
    unit.remove(table, c.recno());
    ++n;
  }
  return n;
}

} // namespace

ClaimDeleted clis_i_delete(ClientTables &t, const std::string &folder, std::int64_t clientId, std::int64_t listNo,
                           const ClaimDeleteHooks &hooks) {
  const std::string key = claimKey(clientId, listNo);
  const std::uint32_t headerRecno = claimHeader(t.ap_listc, clientId, listNo);
  if (headerRecno == 0) return ClaimDeleted::missing;
  RecordLock lock(t.ap_listc, headerRecno);
  if (!lock.held()) return ClaimDeleted::inUse;
  // Another desktop may have deleted the header between the look-up and the lock, so its state is
  // read afresh before anything is queued.
  t.ap_listc.refresh();
  if (t.ap_listc.view(headerRecno).deleted()) return ClaimDeleted::missing;

  tables::UnitOfWork unit(folder);
  const std::size_t lines = queueClaimRecords(unit, t.ap_listm, key);
  unit.remove(t.ap_listc, headerRecno);
  queueClaimRecords(unit, t.ap_lists, key);
  queueClaimRecords(unit, t.ap_listn, key);
  if (hooks.afterStep || hooks.beforeHeader)
    unit.onStep([&](std::size_t made) {
      if (hooks.afterStep) hooks.afterStep(made);
      // The line items were queued first, so with 3 of them the third step is the last before the
      // header.
      if (made == lines && hooks.beforeHeader) hooks.beforeHeader();
    });
  // Without line items no step comes before the header, so the hook runs ahead of the commit.
  if (lines == 0 && hooks.beforeHeader) hooks.beforeHeader();
  unit.commit();
  return ClaimDeleted::deleted;
}

} // namespace core::clients
