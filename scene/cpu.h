// The processor the fast paths run on. On x86-64 a few functions come in an
// AVX2 version beside the plain one, chosen at run time by what the
// processor has; on any other processor only the plain paths are built.
#pragma once

// SKYROAM_WITHOUT_AVX2 builds the plain paths only, also on x86-64 (the
// benchmark's measure of what the browser is held to).
#if defined(__x86_64__) && !defined(SKYROAM_WITHOUT_AVX2)
#define SKYROAM_X86_64 1
// Gives a function an AVX2 clone beside its default one, chosen at run time.
#define AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define SKYROAM_X86_64 0
#define AVX2_CLONES
#endif
