// What becomes of the web data at start, decided before the web engine opens
// its stores: kept in its folders from launch to launch, or, where a folder
// cannot take it, only for the running session; and a damaged database that
// the engine would not mend by itself set aside, never deleted. The probing
// that finds the facts is in web_data_check.h.
#pragma once

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A folder that holds web data (or the engine's cache), as the check found it.
enum class folder_condition { usable, unwritable, full };

struct folder_report {
  std::filesystem::path path;
  folder_condition condition = folder_condition::usable;
  std::string reason;  // the system's words when not usable ("Read-only file system")
};

// A database of the engine's that it does not mend by itself: the file, and
// what it holds in the user's words ("cookie database").
struct web_database {
  std::filesystem::path file;
  std::string_view what;
  bool holds_sign_in = false;  // losing it signs the user out
};

enum class database_condition {
  absent,
  sound,
  damaged,    // not an SQLite database, or failing SQLite's own check
  unchecked,  // could not be read to tell (in use, an I/O error): left as it is
};

struct database_report {
  web_database database;
  database_condition condition = database_condition::absent;
};

enum class web_data_keeping { persistent, this_session_only };

struct web_data_plan {
  web_data_keeping keeping = web_data_keeping::persistent;
  folder_report unusable;               // the first folder that cannot take it, when kept this session only
  std::vector<web_database> set_aside;  // before the stores open, in this order
};

// Where a folder cannot take the data, the session keeps it in memory, and
// nothing in the folders is touched; otherwise every damaged database goes.
web_data_plan plan_web_data(std::span<const folder_report> folders, std::span<const database_report> databases);

using wall_clock = std::chrono::system_clock;

// Beside the original, with the time in UTC: cookies.sqlite becomes
// cookies.sqlite.damaged-20261213T201530Z. A further attempt (when that name
// is taken) adds "-2", "-3", ...
std::filesystem::path set_aside_path(const std::filesystem::path& file, wall_clock::time_point now, int attempt = 1);

// SQLite's files that belong to a database: its write-ahead log, the log's
// shared memory and its rollback journal ("-wal", "-shm", "-journal").
std::vector<std::filesystem::path> companion_files(const std::filesystem::path& file);
// A companion's name beside the set-aside database, so that SQLite still
// finds it there: cookies.sqlite-wal goes with cookies.sqlite.damaged-...-wal.
std::filesystem::path companion_beside(const std::filesystem::path& companion, const std::filesystem::path& file,
                                       const std::filesystem::path& set_aside);

// The lines written on standard error, one for each thing done.
std::string set_aside_notice(const web_database& database, const std::filesystem::path& set_aside);
std::string session_only_notice(const folder_report& folder);
std::string not_set_aside_notice(const web_database& database, std::string_view reason);

}  // namespace shell
