#pragma once

#include "core/shell/lookups.h"
#include "core/worksheet/working_tables.h"

#include <string>
#include <vector>

// `AP_BUILF`, the plant type filter of the worksheet (its model `BuilfScreen`): its settings, the filter they make on the
// plant list and the description the worksheet shows of it.
namespace core::worksheet {

struct FilterSettings {
  bool chkAllPlants = true; // all plant types
  bool chkHasLine = false;  // liners only
  std::string ptfilter = "  "; // the crop type chosen
  bool chkHasCon = true;    // plants with container lines wanted
  bool chkHasFG = true;     // plants with field-grown lines wanted

  // With every choice left at "All Plant Types" and "All" nothing is filtered.
  bool limits() const { return !(chkAllPlants && chkHasCon && chkHasFG); }
  bool passes(const Plant &p) const;
  // The text the worksheet shows while the filter is active.
  std::string description() const;
};

// The dialog over a worksheet's settings.
class BuilfScreen {
public:
  enum class Control { optAllTypes, optSelectType, optLiners, cboCropType, optAll, optContainer, optFieldGrown, cmdOK };
  static constexpr const char *kCaption = "Plant List Filter";
  static constexpr const char *kCropHint = "Limit search list to names with matching crop type.";

  BuilfScreen(FilterSettings &settings, const std::vector<shell::CropTypeRow> &cropTypes);

  // The three choices of each group, the first selected on opening.
  int plantTypeChoice() const { return typeChoice_; }
  int practiceChoice() const { return practiceChoice_; }
  bool cropTypeVisible() const { return typeChoice_ == 1; }
  std::vector<std::string> cropTypeLabels() const;
  int cropTypeIndex() const; // of ptfilter; -1 when it is none of them
  std::string hint(Control c) const { return c == Control::cboCropType ? kCropHint : ""; }

  void choosePlantType(int choice); // 0 All Plant Types, 1 Select Plant Type, 2 Liners
  void choosePractice(int choice);  // 0 All, 1 Container Only, 2 Field Grown Only
  void chooseCropType(int index);
  void ok() { closed_ = true; }
  bool closed() const { return closed_; }

private:
  FilterSettings &s_;
  const std::vector<shell::CropTypeRow> &cropTypes_;
  int typeChoice_ = 0, practiceChoice_ = 0;
  bool closed_ = false;
};

} // namespace core::worksheet
