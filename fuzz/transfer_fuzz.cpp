// The transfer file reader under the fuzzer: whatever the bytes, it accepts or refuses with a
// message, and what it accepts is written back and read again to the same values. The staging table
// it reads into must hold what each line, read field by field without the look at its whole bytes,
// comes to, and what its records give back when added again.
#include "core/transfer/transfer_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace core::transfer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const Kind kind = static_cast<Kind>(1 + data[0] % 4);
  std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  ReadResult read = readTransferText(bytes, kind);
  if (!read.accepted) {
    if (read.message.empty() || !read.records.empty()) std::abort();
    return 0;
  }
  std::string again;
  for (const Record &r : read.records) again += writeLine(r);
  ReadResult back = readTransferText(again, kind);
  if (!back.accepted || back.records.size() != read.records.size()) std::abort();
  for (std::size_t n = 0; n < read.records.size(); ++n)
    if (!(read.records[n] == back.records[n])) std::abort();

  Staging alone(layoutOf(kind)), added(layoutOf(kind));
  std::vector<std::string_view> fields;
  std::size_t lineNo = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (splitLine(bytes.substr(pos, end - pos), ++lineNo, fields)) alone.readLine(fields, lineNo);
    pos = end + 1;
  }
  if (alone.size() != read.records.size() || alone.readsAsUtf8() != read.records.readsAsUtf8()) std::abort();
  for (std::size_t n = 0; n < read.records.size(); ++n) {
    const Record r = read.records[n];
    if (!(alone[n] == r)) std::abort();
    added.add(r);
    if (!(added[n] == r)) std::abort();
  }
  if (added.readsAsUtf8() != read.records.readsAsUtf8()) std::abort();
  return 0;
}
