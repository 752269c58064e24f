#include "shell/web_data_check.h"

#include <fcntl.h>
#include <glob.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace shell {
namespace {

std::string system_words(int error) { return std::system_category().message(error); }

// Anything there, even a dangling link, or a name that cannot be looked at.
bool is_present(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Each missing folder on the way is made 0700, as the last one: the way to
// the signed-in session is the user's alone.
result<> make_private_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
      partial /= part;
      if (mkdir(partial.c_str(), 0700) == 0) continue;
      int error = errno;
      if (stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      return fail(system_words(error == EEXIST ? ENOTDIR : error));
    }
    if (stat(folder.c_str(), &info) != 0) return fail(system_words(errno));
  }
  // A folder made wider by an earlier version, or by hand, is narrowed; one
  // that cannot be is still used.
  if (info.st_mode & 077) chmod(folder.c_str(), info.st_mode & 0700);
  return {};
}

// Modes alone do not tell (root writes through them, a read-only mount
// refuses everyone): a file is made and removed.
result<> try_writing(const std::filesystem::path& folder) {
  std::filesystem::path probe = folder / (".write-check-" + std::to_string(getpid()));
  unlink(probe.c_str());  // left by a crash of an earlier process with this number
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(system_words(errno));
  close(fd);
  unlink(probe.c_str());
  return {};
}

std::string room_words(std::uintmax_t bytes) {
  if (bytes >= 1024) return std::to_string(bytes / 1024) + " KiB free";
  return std::to_string(bytes) + " bytes free";
}

struct database_handle {
  sqlite3* db = nullptr;
  ~database_handle() { sqlite3_close_v2(db); }
};

bool is_damage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

folder_report check_web_data_folder(const std::filesystem::path& folder, folder_ownership ownership) {
  folder_report report{.path = folder, .condition = folder_condition::usable, .reason = {}};
  if (ownership == folder_ownership::ours) {
    if (auto made = make_private_folder(folder); !made) {
      report.condition = folder_condition::unwritable;
      report.reason = made.error().text;
      return report;
    }
  }
  if (auto written = try_writing(folder); !written) {
    report.condition = folder_condition::unwritable;
    report.reason = written.error().text;
    return report;
  }
  struct statvfs space {};
  if (statvfs(folder.c_str(), &space) == 0) {
    std::uintmax_t free_bytes = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
    // A file system that counts no files (f_files 0) has no such limit.
    bool no_file_left = space.f_files > 0 && space.f_favail == 0;
    if (free_bytes < web_data_minimum_room || no_file_left) {
      report.condition = folder_condition::full;
      report.reason = no_file_left ? "no file can be made" : room_words(free_bytes);
    }
  }
  return report;
}

database_condition check_database(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return errno == ENOENT ? database_condition::absent : database_condition::unchecked;
  if (!S_ISREG(info.st_mode)) return database_condition::damaged;
  // Opened for writing as the engine opens it, so that a journal left by a
  // crash is played back as the engine would, not taken for damage.
  database_handle handle;
  if (sqlite3_open_v2(file.c_str(), &handle.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return is_damage(sqlite3_errcode(handle.db)) ? database_condition::damaged : database_condition::unchecked;
  bool whole = static_cast<std::uintmax_t>(info.st_size) <= web_data_whole_check_limit;
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(handle.db, whole ? "PRAGMA quick_check(1)" : "SELECT count(*) FROM sqlite_master", -1,
                                &statement, nullptr);
  if (code == SQLITE_OK) code = sqlite3_step(statement);
  database_condition condition = database_condition::unchecked;
  if (code == SQLITE_ROW && !whole) {
    condition = database_condition::sound;
  } else if (code == SQLITE_ROW) {
    const unsigned char* answer = sqlite3_column_text(statement, 0);
    condition = answer && std::string_view(reinterpret_cast<const char*>(answer)) == "ok" ? database_condition::sound
                                                                                           : database_condition::damaged;
  } else if (is_damage(code)) {
    condition = database_condition::damaged;
  }
  // Anything else (locked by another instance, a collation only the engine
  // has, an I/O error) says nothing about damage.
  sqlite3_finalize(statement);
  return condition;
}

result<std::filesystem::path> set_aside_database(const std::filesystem::path& file, wall_clock::time_point now) {
  std::filesystem::path target = set_aside_path(file, now);
  for (int attempt = 2; is_present(target); ++attempt) {
    if (attempt > 100) return fail("every name for it is taken");
    target = set_aside_path(file, now, attempt);
  }
  // The companions go first: a journal left beside the new database would be
  // played into it.
  for (const std::filesystem::path& companion : companion_files(file)) {
    if (!is_present(companion)) continue;
    if (std::rename(companion.c_str(), companion_beside(companion, file, target).c_str()) != 0)
      return fail(system_words(errno));
  }
  if (std::rename(file.c_str(), target.c_str()) != 0) return fail(system_words(errno));
  return target;
}

std::vector<std::filesystem::path> files_matching(const std::filesystem::path& folder, std::string_view pattern) {
  // The folder is taken as it is, whatever its name holds.
  std::string full;
  for (char c : folder.string()) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') full += '\\';
    full += c;
  }
  full += '/';
  full += pattern;
  glob_t found{};
  std::vector<std::filesystem::path> files;
  if (glob(full.c_str(), 0, nullptr, &found) == 0)
    for (std::size_t i = 0; i < found.gl_pathc; ++i) files.emplace_back(found.gl_pathv[i]);
  globfree(&found);
  return files;
}

web_data_outcome prepare_web_data(std::span<const std::filesystem::path> folders, folder_ownership ownership,
                                  std::span<const web_database> databases, wall_clock::time_point now) {
  std::vector<folder_report> found;
  for (const std::filesystem::path& folder : folders) found.push_back(check_web_data_folder(folder, ownership));
  // Where a folder cannot take the data nothing in the folders is touched,
  // so the databases are not opened either: opening one may play back its
  // journal.
  const bool folders_usable = std::ranges::all_of(
      found, [](const folder_report& folder) { return folder.condition == folder_condition::usable; });
  std::vector<database_report> reports;
  if (folders_usable)
    for (const web_database& database : databases) reports.push_back({database, check_database(database.file)});
  web_data_plan plan = plan_web_data(found, reports);
  web_data_outcome outcome{.keeping = plan.keeping, .notices = {}};
  if (plan.keeping == web_data_keeping::this_session_only)
    outcome.notices.push_back(session_only_notice(plan.unusable));
  for (const web_database& damaged : plan.set_aside) {
    auto moved = set_aside_database(damaged.file, now);
    if (!moved) {
      // Opened as it is, it would fail on every write and keep nothing.
      outcome.keeping = web_data_keeping::this_session_only;
      outcome.notices.push_back(not_set_aside_notice(damaged, moved.error().text));
      break;
    }
    outcome.notices.push_back(set_aside_notice(damaged, *moved));
  }
  return outcome;
}

void write_notices(const web_data_outcome& outcome) {
  for (const std::string& line : outcome.notices) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace shell
