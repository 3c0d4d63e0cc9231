// One libFuzzer target; SC3D_FUZZ_ENTRY names its entry function
// (fuzz_entries.h). A finding escapes as an exception and aborts the run,
// which libFuzzer reports with the input that caused it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sc3d_fuzz::SC3D_FUZZ_ENTRY(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
