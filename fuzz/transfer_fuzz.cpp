// The transfer file reader under the fuzzer: whatever the bytes, it accepts or refuses with a
// message, and what it accepts is written back and read again to the same values.
#include "core/transfer/transfer_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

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
  return 0;
}
