// Edge coverage for libFuzzer from g++'s instrumentation.
//
// g++ (whose libstdc++ the parser's std::expected needs) instruments with
// -fsanitize-coverage=trace-pc only: one call per basic block, no guards, no
// counters. The libFuzzer of LLVM 14 no longer accepts that callback, but it
// does take "inline 8-bit counters" from any module that registers them. So
// the instrumented code's calls are redirected here (the link uses
// --wrap=__sanitizer_cov_trace_pc) and turned into AFL-style edge counters:
// the block's address hashed, xor-ed with the previous block's, indexes a
// table that libFuzzer reads as its coverage. Comparisons reach libFuzzer
// directly through -fsanitize-coverage=trace-cmp, which g++ emits with the
// same interface as clang.
//
// This file itself is built without coverage instrumentation.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t edge_slots = std::size_t{1} << 16;
alignas(64) std::uint8_t edge_counters[edge_slots];
thread_local std::uintptr_t previous_block;

// Registers the table before libFuzzer's driver starts (it runs from main).
struct counters_registration {
  counters_registration() { __sanitizer_cov_8bit_counters_init(edge_counters, edge_counters + edge_slots); }
} registration;

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __wrap___sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uintptr_t block = ((pc ^ (pc >> 17)) * 0x9e3779b97f4a7c15u) >> 48;
  ++edge_counters[(block ^ previous_block) & (edge_slots - 1)];
  previous_block = block >> 1;
}
