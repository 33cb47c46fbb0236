#pragma once

#include <string>
#include <vector>

// The exception report `IMP_XCPT` of the import and of the copy list: the findings of the text
// `info`, one a line.
namespace core::reports {

inline constexpr const char *kExceptionLayout = "IMP_XCPT";

// The findings line by line (lines end in a carriage return; blank lines stay); a text without
// findings says so.
std::vector<std::string> exceptionFindings(const std::string &info);

} // namespace core::reports
