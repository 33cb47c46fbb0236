/*
 * Writes small catalog tables from rows given by a test and hands them back open for reading. Each
 * public function supplies a file name, a field list and a lambda that copies one row into a
 * record, and build() does the work they share: create and fill the file, then open it again. The
 * lambdas find fields by name, so a name used there has to match one in the field list above it.
 */
#include "support/catalog_fixture.h"


namespace testing_support {
namespace {

using tables::Decimal;
using tables::FieldDef;

// Prices and factors arrive as text, such as "12.50". The parse result is unwrapped with no test
// here, so the text has to be a valid number.
Decimal number(const std::string &text) { return Decimal::parse(text).value(); }

template <class Row, class Fill>
std::unique_ptr<tables::Table> build(const std::string &path, const std::vector<FieldDef> &fields,
                                     const std::vector<Row> &rows, Fill fill) {
  {
    // This handle lives only in the inner block: it is destroyed before the file is opened again
    // below, so writer and reader never hold the table together.
    auto table = tables::Table::create(path, fields);
    for (const Row &row : rows) {
      tables::Record r = table->blank();
      fill(r, row);
      table->append(r);
    }
  }
  return tables::Table::open(path, tables::OpenMode::ReadOnly);
}

} // namespace

std::unique_ptr<tables::Table> makeBotnical(const TempFolder &folder, const std::vector<BotnicalRow> &rows) {
  return build(folder.file("botnical.dbf"),
               {{"serial", 'N', 8}, {"type", 'C', 1}, {"name", 'C', 80}, {"genus", 'C', 25},
                {"species", 'C', 25}, {"subspecies", 'C', 25}, {"variety", 'C', 25}, {"cultivar", 'C', 40},
                {"patno", 'C', 20}, {"crbrid", 'L'}, {"hybrid", 'L'}},
               rows, [](tables::Record &r, const BotnicalRow &b) {
                 r.setNum("serial", b.serial);
                 r.set("type", b.type);
                 r.set("name", b.name);
                 r.set("genus", b.genus);
                 r.set("species", b.species);
                 r.set("subspecies", b.subspecies);
                 r.set("variety", b.variety);
                 r.set("cultivar", b.cultivar);
                 r.set("patno", b.patno);
                 r.setLogical("crbrid", b.crbrid);
                 r.setLogical("hybrid", b.hybrid);
               });
}

std::unique_ptr<tables::Table> makeCropp(const TempFolder &folder, const std::vector<CroppRow> &rows) {
  return build(folder.file("vx_cropp.dbf"),
               {{"ccode", 'C', 2}, {"sizetype", 'C', 1}, {"position", 'C', 4}, {"size", 'C', 11},
                {"price", 'N', 8, 2}},
               rows, [](tables::Record &r, const CroppRow &c) {
                 r.set("ccode", c.ccode);
                 r.set("sizetype", c.sizetype);
                 r.set("position", c.position);
                 r.set("size", c.size);
                 r.setNum("price", number(c.price));
               });
}

std::unique_ptr<tables::Table> makePricf(const TempFolder &folder, const std::vector<PricfRow> &rows) {
  return build(folder.file("vx_pricf.dbf"),
               {{"serial", 'N', 8}, {"ccode", 'C', 2}, {"cont_fact", 'N', 7, 3}, {"cali_fact", 'N', 7, 3},
                {"high_fact", 'N', 7, 3}},
               rows, [](tables::Record &r, const PricfRow &p) {
                 r.setNum("serial", p.serial);
                 r.set("ccode", p.ccode);
                 // Width 7 with 3 decimals counts the point, so a factor goes up to 999.999.
                 r.setNum("cont_fact", number(p.cont_fact));
                 r.setNum("cali_fact", number(p.cali_fact));
                 r.setNum("high_fact", number(p.high_fact));
               });
}

} // namespace testing_support
