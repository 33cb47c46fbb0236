/*
 * Checks the zone boxes and rewrites accepted entries in one fixed form. Zones are compared by
 * their leading number and by whether an A or B occurs in them, so a zone without a letter is
 * accepted too. CONTZONE handles one container box, CHKGAP compares the two container boxes, and
 * CHKINGR weighs the field-grown zone against the crop type.
 */
#include "core/worksheet/cust_zones.h"

#include "tables/text.h"

#include <cctype>

namespace core::worksheet {
namespace text = tables::text;

namespace {

// The number a zone begins with; 0 when it begins with no digit.
int number(std::string_view zone) {
  int n = 0;
  for (char c : zone) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + (c - '0');
    // Stopping past two digits keeps a long run of digits from overflowing; "12345" gives 123,
    // which is no zone anyway.
    if (n > 99) break;
  }
  return n;
}

bool holds(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// "5A" is written "05A": a valid zone of one digit gets its leading zero.
std::string twoDigit(std::string_view zone) {
  // "5A" and "5" gain a zero, while "05A", "10B" and an empty text stay as they are.
  const bool oneDigit = !zone.empty() && std::isdigit(static_cast<unsigned char>(zone[0])) &&
                        (zone.size() == 1 || !std::isdigit(static_cast<unsigned char>(zone[1])));
  return oneDigit ? "0" + std::string(zone) : std::string(zone);
}

} // namespace

bool chkzone(std::string_view entry) { return entry.find_first_not_of(validc) == std::string_view::npos; }

std::string vldzone(std::string_view zone) {
  // A substring search lets "5A" match inside "05A". It would also match "0" or "A", which the
  // number test turns away.
  if (!zone.empty() && validz.find(zone) != std::string_view::npos && number(zone) != 0) return {};
  return std::string(zone) + kNotAValidZoneSuffix;
}

std::string asczones(std::string_view high, std::string_view low) {
  const int h = number(high), l = number(low);
  // 05A-05B ascends, but 05A-05A, 05B-05A and 05-05 do not.
  if (h > l || (h == l && holds(low, 'A') && holds(high, 'B'))) return {};
  return kNotAValidRange;
}

ZoneEntry CONTZONE(std::string_view typed) {
  ZoneEntry out{text::upper(text::trim(typed)), {}};
  if (!chkzone(out.entry)) return out.message = kIllegalCharacters, out;
  const auto dash = out.entry.find('-');
  // Both ends are copies, because the entry they were cut from is modified below. A second dash
  // stays in the high end, so "5A-7B-8A" fails as a zone.
  const std::string low(text::trim(std::string_view(out.entry).substr(0, dash)));
  const std::string high(dash == std::string::npos ? "" : text::trim(std::string_view(out.entry).substr(dash + 1)));
  // With one end missing, "5A-" is treated as the single zone 5A, and "-" alone becomes a blank
  // entry, which passes.
  if (low.empty() || high.empty()) {
    std::erase(out.entry, '-');
    out.entry = std::string(text::trim(out.entry));
  }
  if (!low.empty()) out.message = vldzone(low);
  if (out.message.empty() && !high.empty()) out.message = vldzone(high);
  if (out.message.empty() && !low.empty() && !high.empty()) out.message = asczones(high, low);
  // Only an accepted entry is rewritten: " 5a - 7b " becomes "05A-07B".
  if (out.message.empty() && !out.entry.empty())
    out.entry = low.empty() || high.empty() ? twoDigit(low.empty() ? high : low) : twoDigit(low) + "-" + twoDigit(high);
  return out;
}

// A single zone serves as both ends of its range. For 05A-07B against 08A-09B the comparison is
// 07B with 08A.
std::string CHKGAP(std::string_view cont_req, std::string_view cont_nreq) {
  const auto dash = cont_req.find('-');
  const std::string_view top = text::trim(dash == std::string_view::npos ? cont_req : cont_req.substr(dash + 1));
  const std::string_view bottom = text::trim(cont_nreq.substr(0, cont_nreq.find('-')));
  if (top.empty() || bottom.empty()) return {};
  return CHKGAP2(top, bottom);
}

std::string CHKGAP2(std::string_view top, std::string_view bottom) {
  const std::string t(top), l(bottom);
  const int nt = number(t), nl = number(l);
  // Within one number only A followed by B is adjacent.
  if (nl == nt) {
    if (holds(t, 'A') && holds(l, 'B')) return {};
    return "There is an overlap between required zone;" + t + " and not required zone;" + l + "!";
  }
  // 07B to 08A passes, as does 07 to 08. 07A to 08A leaves out 07B, and 07B to 08B leaves out 08A,
  // so both are gaps.
  if (nl == nt + 1) {
    if (!holds(t, 'A') && !holds(l, 'B')) return {};
    return "There is a gap between required zone;" + t + ";and not required zone;" + l + "!";
  }
  if (nl < nt) return "There is an overlap between required zone; " + t + ";and not required zone; " + l + "!";
  return "There is a gap between required zone;" + t + " and not required zone;" + l + "!";
}

std::string CHKINGR(std::string &entry, std::string_view ccode) {
  entry = text::upper(text::trim(entry));
  if (!chkzone(entry)) return kIllegalCharacters;
  const std::string_view code = text::trim(ccode);
  const bool notInground = code == "AN" || code == "HP";
  // Blank is settled before the zone test, which would refuse it for every crop type.
  if (entry.empty()) return notInground ? std::string() : std::string(kNoIngroundZone);
  if (notInground) return std::string(code) + kNotInsurableInground;
  // Only one zone is allowed here: a range such as 05A-06B isn't found in `validz`.
  if (!vldzone(entry).empty()) return kNotAValidHardinessZone;
  entry = twoDigit(entry);
  return {};
}

} // namespace core::worksheet
