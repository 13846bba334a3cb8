// Reads fuzzed bytes as a pack payload, record by record.
#include <cstdint>
#include <cstdlib>

#include "packs/pack_payload.h"

// Checks that each record the reader yields is a non-empty view into the input itself, as long as
// its Size says, and that no more records come out than RecordCount tells.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> payload(data, size);
  tarvex::TPackPayloadReader reader(payload);
  tarvex::TPackRecord next;
  std::uint64_t sum = 0;
  while (reader.Next(next) == tarvex::TPayloadStep::Record) {
    if (next.bytes.empty() || next.bytes.data() < data ||
        next.bytes.data() + next.bytes.size() > data + size ||
        next.bytes.size() != static_cast<std::size_t>(next.record.Size)) {
      std::abort();
    }
    // Touches each byte so that a sanitizer sees a bad view.
    for (std::uint8_t byte : next.bytes) sum += byte;
  }
  if (reader.RecordsRead() > reader.RecordCount()) std::abort();
  return sum == 1 ? 1 : 0;
}
