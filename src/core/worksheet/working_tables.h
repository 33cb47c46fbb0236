#pragma once

#include "core/store/claim_records.h"
#include "tables/decimal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The working tables of the one claim open on the worksheet: `ap_list` (its plants) and `ap_list2`
// (their lines). They live in this process only, so that desktops sharing a client data folder can
// each appraise a claim of their own; nothing reaches the stored tables until the worksheet saves.
namespace core::worksheet {

using tables::Decimal;

// The widths of the text fields, as the stored tables hold them.
namespace width {
inline constexpr std::size_t name = 55, ccode = 2, store_code = 3, zone = 7, pkg = 9, size = 11, position = 4,
                             mos_recovr = 6, field_id = 2;
}

// Container lines whose size position sorts before this are liners.
inline constexpr std::string_view linercutoff = "7Q99";

// A record of `ap_list`: the stored plant with its flags. Texts are blank-filled to their widths.
struct Plant : store::PlantRecord {
  std::string hasfg = " ", hascont = " ", hasline = " ";
};

// A record of `ap_list2`: every field of a stored line item. Texts are blank-filled to their widths.
struct Line : store::LineRecord {
  bool liner() const;
};

// The claim's running totals in whole dollars, from the lines' stored subtotals.
struct Totals {
  struct Row {
    std::int64_t before = 0, after = 0, uninsured = 0;
    friend bool operator==(const Row &, const Row &) = default;
  };
  Row container, fieldGrown, claim;
};

// Identifies a plant or a line of the working tables for as long as the worksheet is open. Records
// removed from the working tables keep their place (as deleted records do), so ids never move.
using PlantId = std::size_t;
using LineId = std::size_t;

class WorkingTables {
public:
  WorkingTables(std::int64_t client_id, std::int64_t list_no) : client_id_(client_id), list_no_(list_no) {}

  std::int64_t client_id() const { return client_id_; }
  std::int64_t list_no() const { return list_no_; }

  // --- ap_list ---------------------------------------------------------------------------------
  // Adds a plant of this claim (the claim's numbers are set here) and returns its id.
  PlantId addPlant(Plant plant);
  // Names, crop type, storage key and zones of a written agreement plant may change; its identity
  // (serial, cust_name) may not.
  void updatePlant(PlantId id, Plant plant);
  // Removes the plant and every line of it.
  void deletePlant(PlantId id);
  bool live(PlantId id) const { return id < plants_.size() && !plants_[id].deleted; }
  const Plant &plant(PlantId id) const { return plants_.at(id).value; }
  // The live plant with this identity.
  std::optional<PlantId> find(std::int64_t serial, std::string_view cust_name) const;
  std::size_t plantCount() const { return nameOrder_.size(); }
  // Every live plant in the order `name` (name, then cust_name).
  const std::vector<PlantId> &byName() const { return order(); }

  // The filter on `ap_list`; the plants it lets through, in name order.
  void setFilter(std::function<bool(const Plant &)> filter) { filter_ = std::move(filter); }
  bool filtered() const { return bool(filter_); }
  bool passes(PlantId id) const { return live(id) && (!filter_ || filter_(plant(id))); }
  std::vector<PlantId> shown() const;

  // The current plant (the current record of `ap_list`); none when the list shown is empty.
  std::optional<PlantId> current() const { return current_; }
  void setCurrent(std::optional<PlantId> id) { current_ = id; }
  // The first plant of the list shown becomes current (none when it is empty).
  void firstCurrent();

  // --- ap_list2 --------------------------------------------------------------------------------
  // Adds a line to a live plant: claim numbers, serial, cust_name come from the plant, w_a is the
  // plant's cust_name. The line keeps the line_no it is given (see nextLineNo()).
  LineId addLine(PlantId plant, Line line);
  // A line's content changes; its claim, plant and line number stay.
  void updateLine(LineId id, Line line);
  void deleteLine(LineId id);
  bool lineLive(LineId id) const { return id < lines_.size() && !lines_[id].deleted; }
  const Line &line(LineId id) const { return lines_.at(id).value; }
  std::size_t lineCount() const { return liveLines_; }
  // The plant's lines in the order `key`: by size position (the relation of `ap_list2` to the
  // current plant).
  std::vector<LineId> linesOf(PlantId plant) const;
  // Every live line, in no particular order.
  template <class F> void forEachLine(F &&f) const {
    for (LineId i = 0; i < lines_.size(); ++i)
      if (!lines_[i].deleted) f(i, lines_[i].value);
  }

  // The highest line number of the claim, 0 when it has none; lines kept in the stored table without
  // being loaded count too, so that a new line never takes a number the claim already uses.
  std::int64_t maxLineNo() const;

  // `buil_fg`, `Buil_cont`, `Buil_line` of a plant: "F", "C", "L" or a blank, from all its lines.
  std::string buil_fg(PlantId plant) const;
  std::string buil_cont(PlantId plant) const;
  std::string buil_line(PlantId plant) const;
  // The three flags of the plant recomputed and stored in its record.
  void refreshFlags(PlantId plant);
  // The same for every plant, in one pass over the lines.
  void refreshAllFlags();

  Totals totals() const;

  // --- what the load and the save keep about the stored records --------------------------------
  struct Stored {
    std::uint32_t recno = 0;                 // the stored record; 0 when not stored yet
    std::vector<std::uint32_t> duplicates;   // further stored records of the same plant
    bool dirty = false;                      // changed since loaded or saved
  };
  Stored &storedPlant(PlantId id) { return plants_.at(id).stored; }
  Stored &storedLine(LineId id) { return lines_.at(id).stored; }
  std::size_t plantSlots() const { return plants_.size(); }
  std::size_t lineSlots() const { return lines_.size(); }
  // Removed from the working tables but still to be removed from the stored ones.
  bool plantRemoved(PlantId id) const { return plants_.at(id).deleted; }
  bool lineRemoved(LineId id) const { return lines_.at(id).deleted; }
  // Adds a loaded record without marking it changed.
  void reserve(std::size_t plants, std::size_t lines) {
    plants_.reserve(plants), nameOrder_.reserve(plants), lines_.reserve(lines);
  }
  PlantId loadPlant(Plant plant, std::uint32_t recno);
  LineId loadLine(PlantId plant, Line line, std::uint32_t recno);
  void keepStoredLineNo(std::int64_t line_no) { keptMaxLineNo_ = std::max(keptMaxLineNo_, line_no); }

  // Catalog plants of the claim that the current region's catalog doesn't list: kept in the stored
  // tables as they are, with their lines, and not shown.
  std::size_t unlistedPlants() const { return unlisted_; }
  void setUnlistedPlants(std::size_t n) { unlisted_ = n; }

  // A save whose unit failed halfway and could not be finished at once: its journal finishes it when
  // the client data is next opened, so no further save may run over it meanwhile.
  bool saveUnfinished() const { return saveUnfinished_; }
  void setSaveUnfinished() { saveUnfinished_ = true; }

private:
  template <class T> struct Slot {
    T value;
    Stored stored;
    bool deleted = false;
  };
  bool nameLess(PlantId a, PlantId b) const;
  void placeByName(PlantId id);
  void unplaceByName(PlantId id);
  std::string flag(PlantId plant, bool (*test)(const Line &), const char *mark) const;

  std::int64_t client_id_, list_no_;
  std::vector<Slot<Plant>> plants_;
  std::vector<Slot<Line>> lines_;
  const std::vector<PlantId> &order() const;
  mutable std::vector<PlantId> nameOrder_;
  mutable bool nameOrderStale_ = false; // plants loaded since the order was last sorted
  std::size_t liveLines_ = 0;
  std::function<bool(const Plant &)> filter_;
  std::optional<PlantId> current_;
  std::int64_t keptMaxLineNo_ = 0;
  std::size_t unlisted_ = 0;
  bool saveUnfinished_ = false;
};

// Line numbers for one opening of a plant's line screen: the claim's highest number when it opens,
// then one more for each line it adds.
class LineNumbers {
public:
  explicit LineNumbers(const WorkingTables &t) : last_(t.maxLineNo()) {}
  std::int64_t next() { return ++last_; }

private:
  std::int64_t last_;
};

// "Container", "Field-Cal" or "Field-H/W" for a size type, blank-filled to the field's width.
std::string pkgOf(std::string_view sizetype);

} // namespace core::worksheet
