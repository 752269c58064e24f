// The application's compiled-in configuration record.
#pragma once

#include "shell/context.h"

inline constexpr const char* product_name = "Tarnwicket Preview";
inline constexpr const char* product_version = "0.1.0";
inline constexpr const char* product_identifier = "pro.tarnwicket.desktop.preview";

// The files the shell's own scheme could serve: none, the pages come from the platform.
shell::asset_table make_asset_table();

// Builds the record around `assets`. Only the version parse can fail, and
// with a fixed, well-formed version it does not: if it did, that is a fatal error.
shell::context build_context(shell::asset_table assets);
