#pragma once

#include <string>
#include <string_view>

// Hardiness zones and the insurability rule. Zones are compared as 3-character texts by character
// code, never as numbers: " 9B" < "10A", and " 5A" < "05A" because the one-digit form is the lesser
// text. Catalog and location zones must therefore be written in the same manner for bounds to hold.
namespace core::catalog {

// Low end of a zone field: the part before the first "-", trimmed, with "A" added when it has no
// half-zone letter, blank-filled on the left to 3 characters. A blank field gives "  A".
std::string first(std::string_view range);
// High end: at most 3 characters after the first "-" (or the whole text), trimmed, "B" added when
// it has no letter, left-filled to 3. A blank field gives "  B".
std::string xlast(std::string_view range);

// Lowest insurable zone of a pair of fields: the low end of `req`, or of `nreq` when `req` is blank.
std::string lowzone(std::string_view req, std::string_view nreq);
// Highest insurable zone: the high end of `nreq`, or of `req` when `nreq` is blank.
std::string hizone(std::string_view req, std::string_view nreq);

// The location's zone is not below `low` / not above `high`.
bool CHK_LOWHZ(std::string_view zone, std::string_view low);
bool chk_hiHZ(std::string_view zone, std::string_view high);

// Whether a plant is insurable at a location of zone `zone` under the practice `pkg`, with storage
// code `sk` and the plant's zone fields. Field-grown plants have only a lower bound; containers need
// a storage code not beginning "XX" and the zone inside [lowzone, hizone]; any other practice text
// is insurable.
bool insure(std::string_view pkg, std::string_view zone, std::string_view sk, std::string_view cont_req,
            std::string_view cont_nreq, std::string_view grnd_req);

} // namespace core::catalog
