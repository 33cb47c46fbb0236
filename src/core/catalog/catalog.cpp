#include "core/catalog/catalog.h"

#include "core/shell/files.h"
#include "core/shell/region_table.h"
#include "tables/text.h"

#include <cstdint>
#include <utility>

namespace core::catalog {

using tables::KeyPart;
using tables::TagDef;

Catalog::Catalog(std::string folder) : folder_(std::move(folder)) {
  botnical_ = open("botnical");
  botnical_->addTag(TagDef{"serial", {KeyPart::number("serial", 8)}});
  botnical_->addTag(TagDef{"TYPE", {KeyPart::text("type", 1), KeyPart::number("serial", 8)}});
  common_ = open("common");
  common_->addTag(TagDef{"serial", {KeyPart::number("serial", 8)}});
  keyword_ = open("keyword");
  keyword_->addTag(TagDef{"serial", {KeyPart::number("serial", 8)}});
  rsozone_ = open("rsozone");
  rsozone_->addTag(TagDef{"store_code", {KeyPart::text("rso", 2), KeyPart::number("serial", 8)}});
  counties_ = open("counties");
  vx_cropp_ = open("vx_cropp");
  vx_cropp_->addTag(TagDef{"position", {KeyPart::text("ccode", 2), KeyPart::text("sizetype", 1), KeyPart::text("position", 4)}});
  vx_pricf_ = open("vx_pricf");
  vx_pricf_->addTag(TagDef{"serial", {KeyPart::number("serial", 8)}});
}

bool Catalog::hasBotanical(const std::string &folder) { return shell::fileExists(folder, "botnical.dbf"); }

std::string Catalog::tablePath(std::string_view name) const {
  std::string path = shell::findFile(folder_, std::string(name) + ".dbf");
  if (path.empty()) throw tables::TableError("The catalog table " + std::string(name) + ".dbf is missing from " + folder_);
  return path;
}

std::unique_ptr<tables::Table> Catalog::open(std::string_view name) const {
  return tables::Table::open(tablePath(name), tables::OpenMode::ReadOnly);
}

const std::vector<Catalog::NamedRecord> &Catalog::nameOrder(const tables::Table &table) const {
  const bool bot = &table == botnical_.get();
  if (!bot && &table != common_.get()) throw tables::TableError(table.name() + " has no name order");
  std::vector<NamedRecord> &order = bot ? botnicalNames_ : commonNames_;
  bool &sorted = bot ? botnicalSorted_ : commonSorted_;
  if (sorted) return order;
  const int fn = table.fieldIndex("name"), fs = table.fieldIndex("serial");
  std::vector<std::string_view> names;
  std::vector<NamedRecord> records;
  names.reserve(table.count());
  records.reserve(table.count());
  table.scan([&](const tables::RecordView &r) {
    names.push_back(tables::text::trimRight(r.raw(fn)));
    std::int64_t serial = -1;
    try {
      serial = r.integer(fs);
    } catch (const tables::TableError &) {
    }
    records.push_back({r.recno(), serial >= 0 && serial <= INT32_MAX ? std::int32_t(serial) : -1});
    return true;
  });
  order.clear();
  order.reserve(names.size());
  for (std::uint32_t i : shell::orderInCapitals(names)) order.push_back(records[i]);
  sorted = true;
  return order;
}

std::unique_ptr<tables::Table> Catalog::openReference(std::string_view name) const { return open(name); }

} // namespace core::catalog
