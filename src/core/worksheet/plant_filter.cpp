/*
 * Turns the dialog's choices into a yes or no for a plant and into the caption of the active
 * filter. BuilfScreen writes straight into the settings it was given, so passes() and
 * description() follow a choice at once, without waiting for ok().
 */
#include "core/worksheet/plant_filter.h"

#include "tables/text.h"

namespace core::worksheet {

namespace text = tables::text;

bool FilterSettings::passes(const Plant &p) const {
  if (!limits()) return true;
  if (!chkAllPlants) {
    if (chkHasLine) {
      if (p.hasline != "L") return false;
    } else if (!text::prefixEquals(p.ccode, text::trim(ptfilter.substr(0, 2)))) {
      return false;
    }
  }
  // At least one flag is off here, so one practice is tested; with both off it is the container
  // one, as in description().
  if (!(chkHasFG && chkHasCon)) {
    if (chkHasFG ? p.hasfg != "F" : p.hascont != "C") return false;
  }
  return true;
}

std::string FilterSettings::description() const {
  std::string d;
  // Crop type "AB" with containers only reads "AB - Container Only".
  if (!chkAllPlants && !chkHasLine && !text::trim(ptfilter).empty()) d += std::string(text::trimRight(ptfilter)) + " - ";
  d += chkHasCon && chkHasFG ? "All Crops " : chkHasFG ? "Field Grown " : "Container ";
  if (chkHasLine) d += ", Liners Only";
  else if (!(chkHasCon && chkHasFG)) d += "Only";
  return d;
}

BuilfScreen::BuilfScreen(FilterSettings &settings, const std::vector<shell::CropTypeRow> &cropTypes)
    : s_(settings), cropTypes_(cropTypes) {}

std::vector<std::string> BuilfScreen::cropTypeLabels() const {
  std::vector<std::string> out;
  for (const auto &row : cropTypes_) out.emplace_back(text::trimRight(row.label));
  return out;
}

int BuilfScreen::cropTypeIndex() const {
  for (std::size_t i = 0; i < cropTypes_.size(); ++i)
    if (text::trim(cropTypes_[i].code) == text::trim(s_.ptfilter)) return int(i);
  return -1;
}

void BuilfScreen::choosePlantType(int choice) {
  typeChoice_ = choice;
  // Choice 1 clears both flags, which leaves ptfilter to decide.
  s_.chkAllPlants = choice == 0;
  s_.chkHasLine = choice == 2;
}

void BuilfScreen::choosePractice(int choice) {
  practiceChoice_ = choice;
  s_.chkHasCon = choice != 2;
  s_.chkHasFG = choice != 1;
}

void BuilfScreen::chooseCropType(int index) {
  // An index outside the list keeps the earlier crop type.
  if (index < 0 || std::size_t(index) >= cropTypes_.size()) return;
  s_.ptfilter = text::pad(cropTypes_[std::size_t(index)].code, 2);
}

} // namespace core::worksheet
