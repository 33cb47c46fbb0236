/*
 * Brings zones to 3 characters through one helper so that bounds can be compared as plain texts.
 * insure picks the zone fields by practice, lowzone and hizone turn them into bounds, and the two
 * checks set the location's zone against these.
 */
#include "core/catalog/zones.h"

#include "core/catalog/price_schedule.h"
#include "tables/text.h"

namespace core::catalog {
namespace text = tables::text;

namespace {

// Adds the half-zone letter when the text has none and fills on the left to 3 characters. A longer
// text keeps its first 3, so that every normalised zone is a 3-character text.
std::string normalised(std::string_view zone, char missingLetter) {
  std::string z(text::trim(zone));
  // Only capitals count: "7" becomes " 7A" as a low end, but "7a" becomes "7aA".
  if (z.find('A') == std::string::npos && z.find('B') == std::string::npos) z += missingLetter;
  if (z.size() >= 3) return z.substr(0, 3);
  return std::string(3 - z.size(), ' ') + z;
}

bool blank(std::string_view s) { return text::trim(s).empty(); }

} // namespace

std::string first(std::string_view range) {
  return normalised(range.substr(0, range.find('-')), 'A');
}

std::string xlast(std::string_view range) {
  const auto dash = range.find('-');
  // Without a dash the text serves as both ends, so "7" spans " 7A" to " 7B".
  return normalised(dash == std::string_view::npos ? range : range.substr(dash + 1, 3), 'B');
}

std::string lowzone(std::string_view req, std::string_view nreq) { return first(blank(req) ? nreq : req); }

std::string hizone(std::string_view req, std::string_view nreq) { return xlast(blank(nreq) ? req : nreq); }

// A location without a half-zone letter must fit with both halves: "7" is tested as " 7A" here and
// as " 7B" in chk_hiHZ.
bool CHK_LOWHZ(std::string_view zone, std::string_view low) { return std::string_view(first(zone)) >= low; }

bool chk_hiHZ(std::string_view zone, std::string_view high) { return std::string_view(xlast(zone)) <= high; }

bool insure(std::string_view pkg, std::string_view zone, std::string_view sk, std::string_view cont_req,
            std::string_view cont_nreq, std::string_view grnd_req) {
  const bool container = isContainerPractice(pkg);
  if (container && text::prefixEquals(sk, "XX")) return false;
  if (isFieldPractice(pkg)) return CHK_LOWHZ(zone, lowzone(grnd_req, grnd_req));
  if (container)
    return CHK_LOWHZ(zone, lowzone(cont_req, cont_nreq)) && chk_hiHZ(zone, hizone(cont_req, cont_nreq));
  return true;
}

} // namespace core::catalog
