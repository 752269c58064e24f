// This machine's C library headers stand in for the macOS SDK's in the checks
// of what goes into the macOS app. Apple's <pthread.h> has two functions that
// glibc's has not, or has in another form: whether the caller is the main
// thread, and naming the calling thread (which on a Mac names no other).
#pragma once

// glibc's two-argument pthread_setname_np is kept out of the way of Apple's.
#define pthread_setname_np tarnwicket_glibc_pthread_setname_np
#include_next <pthread.h>
#undef pthread_setname_np

#ifdef __cplusplus
extern "C" {
#endif
int pthread_main_np(void);
int pthread_setname_np(const char* name);
#ifdef __cplusplus
}
#endif
