/*
 * Keeps the layout of the five client data tables in one place and creates or opens their files
 * from it. The list of fields and tags is built once; clientTable picks an entry by name. Creation
 * uses the fields of an entry, while opening uses its tags, which are added to the table each time
 * it is opened.
 */
#include "core/store/client_tables.h"
#include "core/store/share_notice.h"

#include "core/shell/files.h"

namespace core::store {

using tables::FieldDef;
using tables::KeyPart;
using tables::TagDef;

namespace {

// The letters are the DBF field types. Logical, date and memo fields have fixed widths of 1, 8 and
// 10, so only the character and numeric helpers take a width.
FieldDef C(const char *name, int width) { return {name, 'C', width, 0}; }
FieldDef N(const char *name, int width, int decimals = 0) { return {name, 'N', width, decimals}; }
FieldDef L(const char *name) { return {name, 'L', 1, 0}; }
FieldDef D(const char *name) { return {name, 'D', 8, 0}; }
FieldDef M(const char *name) { return {name, 'M', 10, 0}; }

// Every key of the claim's tables begins with the claim key: client_id(8) + list_no(4).
std::vector<KeyPart> claimKey() { return {KeyPart::number("client_id", 8), KeyPart::number("list_no", 4)}; }
// The extra parts go behind the claim key, so the entries of one claim lie together in the tag and
// are ordered by the rest within it.
std::vector<KeyPart> claimKeyAnd(std::vector<KeyPart> rest) {
  std::vector<KeyPart> k = claimKey();
  k.insert(k.end(), rest.begin(), rest.end());
  return k;
}

std::vector<ClientTableDef> build() {
  std::vector<ClientTableDef> t;
  // The policy tag adds the name in capitals, so clients with the same policy text come in name
  // order whatever the case of their letters.
  t.push_back({"client",
               {N("client_id", 8), C("name", 55), C("policy", 14), C("address1", 55), C("address2", 55),
                C("city", 25), C("state", 2), C("zip", 10), C("cat_policy", 1), C("opt_units", 1)},
               {TagDef{"client_id", {KeyPart::number("client_id", 8)}},
                TagDef{"name", {KeyPart::upper("name", 55)}},
                TagDef{"policy", {KeyPart::text("policy", 14), KeyPart::upper("name", 55)}}}});
  // The only table here with a memo field, descript.
  t.push_back({"ap_listc",
               {N("client_id", 8), N("list_no", 4), N("claim_no", 10), M("descript"), C("cropyear", 4),
                D("date_loss"), D("date_work"), C("loss_code", 2), L("inspection"), C("loc_state", 2),
                C("loc_county", 19), C("zone", 3), N("coninstype", 1), N("fginstype", 1), L("loc_ndsmt"),
                C("contndsmt", 1), C("fieldndsmt", 1), C("fieldrehab", 1), C("unit_no", 5), C("adjuster", 30)},
               {TagDef{"key", claimKey()}}});
  t.push_back({"ap_listn", {N("client_id", 8), N("list_no", 4), N("serial", 8)},
               {TagDef{"key", claimKeyAnd({KeyPart::number("serial", 8)})}}});
  t.push_back({"ap_lists",
               {N("client_id", 8), N("list_no", 4), N("serial", 8), C("cust_name", 1), C("name", 55),
                C("common", 55), C("ccode", 2), C("store_code", 3), C("cont_req", 7), C("cont_nreq", 7),
                C("grnd_req", 7), C("grnd_nreq", 7)},
               {TagDef{"key", claimKeyAnd({KeyPart::number("serial", 8), KeyPart::text("cust_name", 1)})}}});
  // A numeric width counts the decimal point: 8 with 2 decimals holds at most 99999.99. The key
  // tag is 8 + 4 + 8 + 1 + 4 = 25 characters wide and orders a claim's lines by plant, then
  // position; line_no orders the same lines by their number.
  t.push_back({"ap_listm",
               {N("client_id", 8), N("list_no", 4), N("line_no", 8), N("serial", 8), C("cust_name", 1),
                C("w_a", 1), C("ccode", 2), C("sizetype", 1), C("pkg", 9), C("size", 11), C("position", 4),
                N("qty", 8), C("mos_recovr", 6), N("mos_market", 6, 2), N("pct_value", 3), N("pct_damage", 3),
                N("price", 8, 2), N("price_a", 8, 2), N("price_cap", 8, 2), C("ndsmt", 1), L("uninsured"),
                N("amt_unins", 8, 2), N("subtotal", 10), N("subtotal_a", 10), N("subtotal_u", 10),
                C("field_id", 2), N("rehab", 8), C("custom", 1)},
               {TagDef{"key", claimKeyAnd({KeyPart::number("serial", 8), KeyPart::text("cust_name", 1),
                                          KeyPart::text("position", 4)})},
                TagDef{"line_no", claimKeyAnd({KeyPart::number("line_no", 8)})}}});
  return t;
}

} // namespace

const std::vector<ClientTableDef> &clientTables() {
  // Built at the first call and kept until the program ends, so references into the list, such as
  // those clientTable returns, stay valid.
  static const std::vector<ClientTableDef> tables = build();
  return tables;
}

const ClientTableDef &clientTable(std::string_view name) {
  for (const auto &t : clientTables())
    if (t.name == name) return t;
  // An unknown name throws, so callers need no test for a missing entry. The comparison is exact,
  // case included.
  throw tables::TableError("No client data table is named " + std::string(name));
}

void createClientTables(const std::string &folder) {
  if (!shell::makeFolder(folder)) throw tables::TableError("Cannot create the client data folder " + folder);
  for (const auto &t : clientTables()) {
    // A table already there is left alone, so a repeated call only adds those that are missing.
    if (shell::fileExists(folder, t.name + ".dbf")) continue;
    // The folder is put straight before the name, so it must end with a separator.
    tables::Table::create(folder + t.name + ".dbf", t.fields);
  }
}

std::unique_ptr<tables::Table> openClientTable(const std::string &folder, std::string_view name, tables::OpenMode mode) {
  const ClientTableDef &def = clientTable(name);
  // An empty path means the file was not found. The open then fails with the table's name; nothing
  // is created in its place.
  std::string path = shell::findFile(folder, def.name + ".dbf");
  if (path.empty()) throw tables::TableError("The client data table " + def.name + ".dbf is missing from " + folder);
  auto table = tables::Table::open(path, mode);
  guardShare(*table, folder);
  for (const auto &tag : def.tags) table->addTag(tag);
  return table;
}

} // namespace core::store
