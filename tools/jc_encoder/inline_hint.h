#pragma once
// The encoder's pieces sit in files of their own, but a piece called in an
// inner loop must still end up inside it: the compiler does not inline a
// large function of external linkage on its own, however rarely it is called.

#if defined(__GNUC__)
#define JC_ENCODER_INLINE inline __attribute__((always_inline))
#else
#define JC_ENCODER_INLINE inline
#endif
