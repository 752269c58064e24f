// The check of the web data at start, before the web engine opens its
// stores: the folders (made private, writable, with room) and the engine's
// databases (SQLite's own quick check); then what web_data.h decides is
// carried out. POSIX and SQLite, the same on Linux and macOS. Cheap, since it
// runs on every start: one small file made and removed and one statvfs for
// each folder, and a check of each database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/error.h"
#include "shell/web_data.h"

namespace shell {

// Less room than this in the folder counts as full: the stores could not
// take the writes of a sign-in.
inline constexpr std::uintmax_t web_data_minimum_room = 1024 * 1024;

// SQLite's quick check reads every page: a larger database (IndexedDB grows
// with what a site keeps) has only its schema read, which still finds a file
// that is no database or whose first pages are broken, at a cost that does not
// grow with the data.
inline constexpr std::uintmax_t web_data_whole_check_limit = 1024 * 1024;

enum class folder_ownership {
  ours,    // made when missing, mode 0700, and narrowed to that if it is wider
  system,  // the system's own (macOS's ~/Library): only looked at
};

folder_report check_web_data_folder(const std::filesystem::path& folder, folder_ownership ownership);

database_condition check_database(const std::filesystem::path& file);

// Renames the database and its companions (web_data.h) beside it, never over
// an existing file; the name it now has.
result<std::filesystem::path> set_aside_database(const std::filesystem::path& file, wall_clock::time_point now);

struct web_data_outcome {
  web_data_keeping keeping = web_data_keeping::persistent;
  std::vector<std::string> notices;  // one line each, for standard error
};

// The files under `folder` whose path from there matches `pattern`, with
// glob(3)'s wildcards (the engine names some of its folders after salted
// hashes); in no particular order.
std::vector<std::filesystem::path> files_matching(const std::filesystem::path& folder, std::string_view pattern);

// The whole check, of the folders the engine is given and of the databases in them.
web_data_outcome prepare_web_data(std::span<const std::filesystem::path> folders, folder_ownership ownership,
                                  std::span<const web_database> databases, wall_clock::time_point now);

// Writes each notice as a line on standard error.
void write_notices(const web_data_outcome& outcome);

}  // namespace shell
