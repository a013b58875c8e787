#pragma once

// Included before a source that picks its vector width when it starts, in a test build of it:
// the CPU is taken to have no AVX2, so the 16-byte lanes that a CPU without it runs are tested
// on one that has it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#define __builtin_cpu_supports(feature) false
