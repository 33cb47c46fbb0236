// The codecs of the client tables: a record taken with its bytes and written back keeps them, a blank
// number included, and a value that changes is written as its field writes it.
#include "core/store/claim_records.h"
#include "core/store/client_tables.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using core::store::LineCodec;
using tables::Record;
using tables::Table;

TEST(ClaimRecords, ALineReadAndWrittenBackKeepsItsBytesAndChangedValuesAreWritten) {
  testing_support::TempDir dir;
  core::store::createClientTables(dir.folder());
  auto t = core::store::openClientTable(dir.folder(), "ap_listm");
  // As another program stores it: the numbers it never set are blank.
  Record stored = t->blank();
  stored.setNum("client_id", 7), stored.setNum("list_no", 2), stored.setNum("line_no", 1), stored.setNum("qty", 4);
  stored.set("ndsmt", "e"), stored.setNum("price", *tables::Decimal::parse("12.50"));
  const std::uint32_t recno = t->append(stored);

  const LineCodec codec(*t);
  core::store::LineRecord line = codec.copyOf(t->view(recno));
  EXPECT_EQ(line.qty, 4);
  EXPECT_TRUE(line.mos_market.isZero());
  Record again = t->read(recno);
  codec.encode(line, again);
  EXPECT_EQ(again.bytes(), t->read(recno).bytes());

  // Copied to a new record of another claim: the same bytes but the claim's numbers.
  line.list_no = 3;
  Record copy = t->blank();
  codec.encode(line, copy);
  EXPECT_EQ(copy.raw("mos_market"), t->view(recno).raw("mos_market")); // still blank
  EXPECT_EQ(copy.integer("list_no"), 3);

  line.mos_market = *tables::Decimal::parse("6");
  line.uninsured = true;
  codec.encode(line, again);
  EXPECT_EQ(again.raw("mos_market"), "  6.00");
  EXPECT_TRUE(again.logical("uninsured"));
  EXPECT_EQ(again.raw("price"), t->view(recno).raw("price"));

  // A record without its bytes (a new one, or one decoded for its values) has every field written.
  core::store::LineRecord fresh = codec.decode(t->view(recno));
  Record added = t->blank();
  codec.encode(fresh, added);
  EXPECT_EQ(added.raw("mos_market"), "  0.00");
  EXPECT_EQ(added.integer("qty"), 4);
}

} // namespace
