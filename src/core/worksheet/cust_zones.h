#pragma once

#include <string>
#include <string_view>

// The entry rules of the hardiness zones of a written agreement plant. Each check gives the message
// the adjuster is shown, or an empty text when the entry passes.
namespace core::worksheet {

// The characters a zone entry may hold, and the zones it may name.
inline constexpr std::string_view validc = " 0123456789AB-";
inline constexpr std::string_view validz =
    "01A,01B,02A,02B,03A,03B,04A,04B,05A,05B,06A,06B,07A,07B,08A,08B,09A,09B,10A,10B,11A,11B";

inline constexpr const char *kIllegalCharacters = "This field contains illegal characters!";
inline constexpr const char *kNotAValidZoneSuffix = " is not a valid zone";
inline constexpr const char *kNotAValidRange = "Not a valid range";
inline constexpr const char *kNoIngroundZone = "Please provide a valid inground hardiness zone.";
inline constexpr const char *kNotInsurableInground = " is not insurable inground.;Leave field Blank.";
inline constexpr const char *kNotAValidHardinessZone = "This is not a valid Hardiness zone!";

// Every character is one of `validc`.
bool chkzone(std::string_view entry);
// A zone: a piece of `validz` whose leading number is not 0 (1 to 11, with or without a leading zero
// below 10, each with or without A or B). Else the zone followed by " is not a valid zone".
std::string vldzone(std::string_view zone);
// The range `low`-`high` ascends: a higher number, or the same number from A to B.
std::string asczones(std::string_view high, std::string_view low);

// A container zone entry checked and normalised: trimmed, upper case, a lone "-" dropped, the two
// ends of a range joined without blanks, and a one-digit zone number written with its leading zero,
// the manner of the catalog and the county zones, so that the text comparisons of the insurability
// rule hold for it. A blank entry passes.
struct ZoneEntry {
  std::string entry;   // the normalised entry, unpadded
  std::string message; // empty when it passes
};
ZoneEntry CONTZONE(std::string_view entry);

// The not-required container range begins right after the required one ends: the top of the
// required range against the bottom of the not-required one (`CHKGAP2`). Nothing to check when
// either field is blank.
std::string CHKGAP(std::string_view cont_req, std::string_view cont_nreq);
std::string CHKGAP2(std::string_view top, std::string_view bottom);

// The field-grown minimum zone against the crop type: one zone, required except for annuals and
// herbaceous perennials, which are not insurable in the ground. `entry` comes back normalised as
// CONTZONE normalises a zone.
std::string CHKINGR(std::string &entry, std::string_view ccode);

} // namespace core::worksheet
