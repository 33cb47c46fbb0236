#pragma once

#include <string>
#include <vector>

// The exception report `IMP_XCPT` of the import and of the copy list: the findings of the text
// `info`, one a line.
namespace core::reports {

inline constexpr const char *kExceptionLayout = "IMP_XCPT";
inline constexpr const char *kExceptionTitle = "Import Exception Report";

// The heading over the plants that the insurance type chosen leaves out of containers or of field
// grown stock. The copy words the one for written agreement plants in containers its own way.
enum class Wording { import, copy };
const char *notInsuredHeading(bool writtenAgreement, bool container, Wording wording = Wording::import);

// The findings line by line (lines end in a carriage return; blank lines stay); a text without
// findings says so.
std::vector<std::string> exceptionFindings(const std::string &info);

} // namespace core::reports
