/*
 * Turns one name record of a plant into label texts and works out where they go in a row. The
 * setters only store the serial, the kind and the position; refresh() then looks the name up
 * through the TYPE order and fills texts_. place() lays out whatever texts_ holds at that moment,
 * so a newly set plant shows only after refresh().
 */
#include "core/catalog/botanical_name_model.h"

#include "core/catalog/name_composition.h"
#include "tables/table.h"
#include "tables/text.h"

#include <algorithm>
#include <vector>

namespace core::catalog {
namespace text = tables::text;

namespace {

// The plant's names of one kind, in name order.
std::vector<NameParts> namesOf(tables::Table &botnical, std::string_view kind, std::int64_t serial) {
  struct Found {
    std::string name;
    NameParts parts;
  };
  std::vector<Found> found;
  // The key holds one character of kind before the serial, so a blank or longer kind finds
  // nothing.
  if (kind.size() == 1) {
    const std::string key = std::string(kind) + text::key8(serial);
    tables::Cursor c(botnical, "TYPE");
    for (bool ok = c.seek(key); ok && c.key() == key; ok = c.next())
      found.push_back({c.view().str("name"), namePartsOf(c.view())});
  }
  // Stable, so that equal names keep their key order and `whichone` picks the same record each
  // time.
  std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.name < b.name; });
  std::vector<NameParts> names;
  for (auto &f : found) names.push_back(std::move(f.parts));
  return names;
}

} // namespace

bool BotanicalNameModel::italic(int label) {
  return label == Genus || label == Species || label == Subspecies || label == Variety;
}

BotanicalNameModel::BotanicalNameModel(tables::Table &botnical) : botnical_(botnical) {
  using tables::KeyPart;
  if (!botnical_.hasTag("TYPE")) botnical_.addTag({"TYPE", {KeyPart::text("type", 1), KeyPart::number("serial", 8)}});
  for (int i = 0; i < kLabels; ++i) texts_[std::size_t(i)] = kDesignTexts[std::size_t(i)];
}

void BotanicalNameModel::refresh() {
  const std::string kind(text::trim(type_));
  std::vector<NameParts> names;
  if (kind == "CB") {
    names = namesOf(botnical_, "C", serial_);
    // The botanical names step in only when there is no commercial one at all: with a single "C"
    // name, position 2 gives empty labels.
    if (names.empty()) names = namesOf(botnical_, "B", serial_);
  } else {
    names = namesOf(botnical_, kind, serial_);
  }

  texts_.fill({});
  if (whichone_ < 1 || std::size_t(whichone_) > names.size()) return;
  const NameParts &n = names[std::size_t(whichone_ - 1)];
  auto followedByBlank = [](const std::string &s) { return s.empty() ? s : s + " "; };
  texts_[Crbrid] = n.crbrid ? "x " : "";
  texts_[Genus] = n.genus;
  // The genus carries no blank of its own, so this label separates it from the species even
  // without a cross.
  texts_[Hybrid] = n.hybrid ? " x " : " ";
  texts_[Species] = followedByBlank(n.species);
  texts_[Ssp] = n.subspecies.empty() ? "" : "ssp. ";
  texts_[Subspecies] = followedByBlank(n.subspecies);
  texts_[Var] = n.variety.empty() ? "" : "var. ";
  texts_[Variety] = followedByBlank(n.variety);
  texts_[Cultivar] = n.cultivar.empty() ? "" : "'" + n.cultivar + "' ";
  texts_[Patno] = followedByBlank(n.patno);
}

std::array<BotanicalNameModel::Placement, BotanicalNameModel::kLabels>
BotanicalNameModel::place(const std::array<int, kLabels> &textWidths) const {
  std::array<Placement, kLabels> out{};
  int x = kLeft;
  for (int i = 0; i < kLabels; ++i) {
    const bool empty = texts_[std::size_t(i)].empty();
    // With no leading cross and a genus 40 pixels wide, the genus sits at 4 with width 42 and the
    // next label starts at 46.
    const int width = empty ? 0 : textWidths[std::size_t(i)] + (italic(i) ? kSlant : 0);
    out[std::size_t(i)] = {x, width};
    x += width;
  }
  return out;
}

} // namespace core::catalog
