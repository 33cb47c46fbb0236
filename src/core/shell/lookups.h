#pragma once

#include "core/shell/ui.h"
#include "tables/table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The small shared look-ups every screen uses: state and region translations, county, cause and
// insurance-type texts, the crop type vocabularies, the plant names by serial and the checks of typed
// dates and crop years. None keeps state,
// and each searches through a cursor of its own, so no caller's position moves. Texts come back as
// stored, without their trailing blanks.
namespace core::shell {

// --- States (`vx_nstat`, scanned in stored order; the first record whose field begins with the given
// text wins; blank when none) -----------------------------------------------------------------------
std::string state2ab(const tables::Table &vx_nstat, std::string_view state);
std::string ab2state(const tables::Table &vx_nstat, std::string_view abrev);
// The FIPS number as the table holds it: the digits of a number field, the text of a character field.
std::string ab2fips(const tables::Table &vx_nstat, std::string_view abrev);
std::string ab2rso(const tables::Table &vx_nstat, std::string_view abrev);
// Whether growers of the state may elect the price endorsement; false for an unknown state.
bool NdsmtAllowed(const tables::Table &vx_nstat, std::string_view abrev);
// Every distinct state name, in alphabetical order.
std::vector<std::string> stateNames(const tables::Table &vx_nstat);

// --- Counties and causes --------------------------------------------------------------------------
std::string cnty2fips(const tables::Table &counties, std::string_view abrev, std::string_view county);
std::string LOSS_cause(const tables::Table &causes, std::string_view loss_code);

// --- Insurance rules ------------------------------------------------------------------------------
// Whether a practice of insurance type `instype` admits a plant whose written agreement flag is `w_a`.
bool CropAllowed(std::string_view w_a, int instype);
std::string DecodeInsType(int instype);

// --- Crop types -----------------------------------------------------------------------------------
struct CropTypeRow {
  std::string label; // "AN - Annuals", blank-filled to kCropTypeLabelWidth
  std::string code;  // "AN"
};
inline constexpr std::size_t kCropTypeLabelWidth = 35;
// The fourteen rows of `ga_croptype`, in their fixed order.
std::vector<CropTypeRow> ga_croptype();
// The description of written agreement plants' types; "Code " and the value for an unknown code.
std::string crop_class(std::string_view ccode);

// --- Plant names by serial (`botnical` with its order `TYPE`, `common` with its order `serial`) ---
// The plant's first common name in serial order, trimmed; blank when it has none.
std::string commonn(tables::Table &common, std::int64_t serial);
// The named field of the plant's kind C name, else of its kind B name; blank when it has neither.
std::string bcom_name(tables::Table &botnical, std::int64_t serial, std::string_view field = "name");
std::string botonly_name(tables::Table &botnical, std::int64_t serial, std::string_view field = "name");
std::string invonly_name(tables::Table &botnical, std::int64_t serial, std::string_view field = "name");

// The general keyed look-up: `expression` applied to the first record whose key in `order` begins
// with `key`, or to a blank record when there is none.
template <class Expression, class = std::enable_if_t<std::is_invocable_v<Expression, const tables::RecordView &>>>
auto dbf_seek(tables::Table &table, std::string_view order, std::string_view key, Expression expression) {
  tables::Cursor cursor(table, order);
  if (cursor.seek(key)) return expression(cursor.view());
  const tables::Record blank = table.blank();
  return expression(static_cast<const tables::RecordView &>(blank));
}
// The common case: one field's stored text.
std::string dbf_seek(tables::Table &table, std::string_view order, std::string_view key, std::string_view field);

// --- Checks of typed values -----------------------------------------------------------------------
// A typed MM/DD/YYYY date whose year may be typed with two digits (then 2000 + year below 50, else
// 1900 + year) or left blank. Gives the date in MM/DD/YYYY, "  /  /    " for a blank date; an
// impossible date is shown as "Invalid Date -" and the text for 15 seconds and gives nothing.
std::optional<std::string> date_ver(std::string_view text, Ui &ui);

// A crop year typed short: one to three digits become 2000 + their value; anything else is returned
// as it was typed.
std::string year_ver(std::string_view text);

} // namespace core::shell
