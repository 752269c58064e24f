// This machine's C library headers stand in for the macOS SDK's in the checks
// of what goes into the macOS app. Apple's <spawn.h> has two things glibc's
// has not: a spawn flag that makes every descriptor close on exec, and the
// file action that names one to be inherited all the same.
#pragma once

#include_next <spawn.h>

#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000

#ifdef __cplusplus
extern "C" {
#endif
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* actions, int descriptor);
#ifdef __cplusplus
}
#endif
