// The web data at start: what the check finds in the folder and in the
// engine's databases, and what then becomes of them.
#include "shell/web_data.h"
#include "shell/web_data_check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using shell::database_condition;
using shell::folder_condition;
using shell::web_data_keeping;

const shell::web_database cookies{"cookies.sqlite", "cookie database", true};
const shell::web_database registrations{"serviceworkers/ServiceWorkerRegistrations-8.sqlite3",
                                        "service worker registrations", false};

// 2026-12-13 20:15:30 UTC.
const shell::wall_clock::time_point saturday_evening = shell::wall_clock::from_time_t(1797192930);

const char* show(database_condition c) {
  switch (c) {
    case database_condition::absent: return "absent";
    case database_condition::sound: return "sound";
    case database_condition::damaged: return "damaged";
    case database_condition::unchecked: return "unchecked";
  }
  return "?";
}

std::vector<std::string> names(const std::vector<shell::web_database>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.file.string());
  return out;
}

TEST(WebDataPlan, KeepsWhereTheFolderCanTakeItAndSetsAsideOnlyDamage) {
  struct plan_case {
    const char* what;
    folder_condition folder;
    std::vector<shell::database_report> databases;
    web_data_keeping keeping;
    std::vector<std::string> set_aside;
  };
  const plan_case cases[] = {
      {"a first launch", folder_condition::usable, {{cookies, database_condition::absent}},
       web_data_keeping::persistent, {}},
      {"sound stores", folder_condition::usable,
       {{cookies, database_condition::sound}, {registrations, database_condition::sound}},
       web_data_keeping::persistent, {}},
      {"a store in use by another instance", folder_condition::usable, {{cookies, database_condition::unchecked}},
       web_data_keeping::persistent, {}},
      {"a damaged cookie database", folder_condition::usable,
       {{cookies, database_condition::damaged}, {registrations, database_condition::sound}},
       web_data_keeping::persistent, {"cookies.sqlite"}},
      {"two damaged stores, in their order", folder_condition::usable,
       {{cookies, database_condition::damaged}, {registrations, database_condition::damaged}},
       web_data_keeping::persistent, {"cookies.sqlite", "serviceworkers/ServiceWorkerRegistrations-8.sqlite3"}},
      {"a read-only folder", folder_condition::unwritable, {{cookies, database_condition::sound}},
       web_data_keeping::this_session_only, {}},
      {"a full disk, with damage that waits for room", folder_condition::full,
       {{cookies, database_condition::damaged}}, web_data_keeping::this_session_only, {}},
  };
  for (const plan_case& c : cases) {
    const shell::folder_report folders[] = {{"/data", c.folder, "why"}, {"/cache", folder_condition::usable, ""}};
    shell::web_data_plan plan = shell::plan_web_data(folders, c.databases);
    EXPECT_EQ(plan.keeping, c.keeping) << c.what;
    EXPECT_EQ(names(plan.set_aside), c.set_aside) << c.what;
    if (c.keeping == web_data_keeping::this_session_only) {
      EXPECT_EQ(plan.unusable.path, "/data") << c.what;
    }
  }
  // The cache folder counts as much: the engine is given both.
  const shell::folder_report full_cache[] = {{"/data", folder_condition::usable, ""},
                                             {"/cache", folder_condition::full, "0 bytes free"}};
  shell::web_data_plan plan = shell::plan_web_data(full_cache, {});
  EXPECT_EQ(plan.keeping, web_data_keeping::this_session_only);
  EXPECT_EQ(plan.unusable.path, "/cache");
  EXPECT_EQ(plan.unusable.reason, "0 bytes free");
}

TEST(WebDataPlan, SetAsideNamesCarryTheTimeBesideTheOriginal) {
  struct name_case {
    fs::path file;
    shell::wall_clock::time_point at;
    int attempt;
    fs::path expected;
  };
  const name_case cases[] = {
      {"/d/cookies.sqlite", saturday_evening, 1, "/d/cookies.sqlite.damaged-20261213T201530Z"},
      {"/d/cookies.sqlite", saturday_evening, 3, "/d/cookies.sqlite.damaged-20261213T201530Z-3"},
      // Zero-padded, and in UTC whatever the local zone.
      {"/d/sw/Registrations.sqlite3", shell::wall_clock::from_time_t(1798858923), 1,
       "/d/sw/Registrations.sqlite3.damaged-20270102T030203Z"},
  };
  setenv("TZ", "Pacific/Kiritimati", 1);
  for (const name_case& c : cases) EXPECT_EQ(shell::set_aside_path(c.file, c.at, c.attempt), c.expected);
  unsetenv("TZ");

  fs::path file = "/d/cookies.sqlite";
  fs::path aside = shell::set_aside_path(file, saturday_evening);
  std::vector<std::string> beside;
  for (const fs::path& companion : shell::companion_files(file))
    beside.push_back(shell::companion_beside(companion, file, aside).string());
  EXPECT_EQ(beside, (std::vector<std::string>{"/d/cookies.sqlite.damaged-20261213T201530Z-wal",
                                              "/d/cookies.sqlite.damaged-20261213T201530Z-shm",
                                              "/d/cookies.sqlite.damaged-20261213T201530Z-journal"}));
}

TEST(WebDataPlan, NoticesSayWhatHappenedWhereAndWhatTheUserMustDo) {
  shell::web_database at_home = cookies;
  at_home.file = "/home/u/.local/share/app/cookies.sqlite";
  EXPECT_EQ(shell::set_aside_notice(at_home, "/home/u/.local/share/app/cookies.sqlite.damaged-20261213T201530Z"),
            "The cookie database /home/u/.local/share/app/cookies.sqlite was damaged: it has been set aside as "
            "/home/u/.local/share/app/cookies.sqlite.damaged-20261213T201530Z and a new one started; please sign "
            "in again.");
  shell::web_database other = registrations;
  other.file = "/d/r.sqlite3";
  EXPECT_EQ(shell::set_aside_notice(other, "/d/r.sqlite3.damaged-1"),
            "The service worker registrations /d/r.sqlite3 was damaged: it has been set aside as "
            "/d/r.sqlite3.damaged-1 and a new one started.");
  EXPECT_EQ(shell::session_only_notice({"/home/u/.local/share/app", folder_condition::unwritable,
                                        "Read-only file system"}),
            "Web data cannot be kept in /home/u/.local/share/app (it cannot be written: Read-only file system); "
            "web data is kept only while the application runs, so the sign-in will not be kept after quitting.");
  EXPECT_EQ(shell::session_only_notice({"/d", folder_condition::full, "12 KiB free"}),
            "Web data cannot be kept in /d (it is full: 12 KiB free); web data is kept only while the "
            "application runs, so the sign-in will not be kept after quitting.");
  EXPECT_EQ(shell::not_set_aside_notice(at_home, "Permission denied"),
            "The cookie database /home/u/.local/share/app/cookies.sqlite is damaged and could not be set aside "
            "(Permission denied); web data is kept only while the application runs, so the sign-in will not be "
            "kept after quitting.");
}

// A folder of the test's own, removed afterwards.
class WebDataFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "web-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  static void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A database with a table of `rows` rows of 1 KiB each.
  static void make_database(const fs::path& file, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql = "BEGIN; CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, value BLOB);";
    for (int i = 0; i < rows; ++i) sql += "INSERT INTO moz_cookies (value) VALUES (randomblob(1024));";
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  fs::path root;
};

TEST_F(WebDataFiles, DatabasesAreDamagedOnlyWhenSQLiteSaysSo) {
  struct database_case {
    const char* what;
    void (*make)(const fs::path&);
    database_condition expected;
  };
  const database_case cases[] = {
      {"no file yet", [](const fs::path&) {}, database_condition::absent},
      {"an empty file (SQLite's empty database)", [](const fs::path& f) { write(f, ""); }, database_condition::sound},
      {"a database with cookies", [](const fs::path& f) { make_database(f, 3); }, database_condition::sound},
      {"garbage written over it", [](const fs::path& f) { write(f, std::string(8192, 'x')); },
       database_condition::damaged},
      {"its header overwritten",
       [](const fs::path& f) {
         make_database(f, 3);
         std::fstream(f, std::ios::in | std::ios::out | std::ios::binary) << "not SQLite at all";
       },
       database_condition::damaged},
      // SQLite opens it; only its own check finds the page.
      {"a page in the middle overwritten",
       [](const fs::path& f) {
         make_database(f, 64);
         std::fstream page(f, std::ios::in | std::ios::out | std::ios::binary);
         page.seekp(2 * 4096);
         page << std::string(4096, '\xff');
       },
       database_condition::damaged},
      {"cut short on a full disk",
       [](const fs::path& f) {
         make_database(f, 64);
         fs::resize_file(f, fs::file_size(f) / 2);
       },
       database_condition::damaged},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }, database_condition::damaged},
      // Past the limit only the schema is read, so each start costs the same.
      {"a large database, its header overwritten",
       [](const fs::path& f) {
         make_database(f, 1100);
         std::fstream(f, std::ios::in | std::ios::out | std::ios::binary) << "not SQLite at all";
       },
       database_condition::damaged},
      {"a large database, a page far inside overwritten",
       [](const fs::path& f) {
         make_database(f, 1100);
         std::fstream page(f, std::ios::in | std::ios::out | std::ios::binary);
         page.seekp(200 * 4096);
         page << std::string(4096, '\xff');
       },
       database_condition::sound},
  };
  int n = 0;
  for (const database_case& c : cases) {
    fs::path file = root / ("case-" + std::to_string(++n) + ".sqlite");
    c.make(file);
    EXPECT_STREQ(show(shell::check_database(file)), show(c.expected)) << c.what;
  }
}

TEST_F(WebDataFiles, ADatabaseAnotherInstanceHoldsIsLeftAlone) {
  fs::path file = root / "cookies.sqlite";
  make_database(file, 3);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO moz_cookies (value) VALUES (1);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  EXPECT_STREQ(show(shell::check_database(file)), "unchecked");
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_STREQ(show(shell::check_database(file)), "sound");
}

TEST_F(WebDataFiles, SettingAsideMovesTheDatabaseWithItsCompanionsAndOverwritesNothing) {
  fs::path file = root / "cookies.sqlite";
  write(file, "damaged");
  write(root / "cookies.sqlite-wal", "log");
  write(root / "cookies.sqlite-journal", "journal");

  auto moved = shell::set_aside_database(file, saturday_evening);
  ASSERT_TRUE(moved) << moved.error().text;
  EXPECT_EQ(*moved, root / "cookies.sqlite.damaged-20261213T201530Z");
  EXPECT_EQ(read(*moved), "damaged");
  EXPECT_EQ(read(root / "cookies.sqlite.damaged-20261213T201530Z-wal"), "log");
  EXPECT_EQ(read(root / "cookies.sqlite.damaged-20261213T201530Z-journal"), "journal");
  for (const char* gone : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-journal"})
    EXPECT_FALSE(fs::exists(root / gone)) << gone << " is still there";
  EXPECT_FALSE(fs::exists(root / "cookies.sqlite.damaged-20261213T201530Z-shm"));

  // Damaged again within the same second: the first one set aside stays.
  write(file, "damaged again");
  moved = shell::set_aside_database(file, saturday_evening);
  ASSERT_TRUE(moved) << moved.error().text;
  EXPECT_EQ(*moved, root / "cookies.sqlite.damaged-20261213T201530Z-2");
  EXPECT_EQ(read(*moved), "damaged again");
  EXPECT_EQ(read(root / "cookies.sqlite.damaged-20261213T201530Z"), "damaged");
}

TEST_F(WebDataFiles, TheFolderIsMadePrivateAndTriedByWriting) {
  fs::path folder = root / "share" / "app";
  shell::folder_report made = shell::check_web_data_folder(folder, shell::folder_ownership::ours);
  EXPECT_EQ(made.condition, folder_condition::usable) << made.reason;
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(root / "share"), 0700u);
  EXPECT_TRUE(fs::is_empty(folder)) << "the file written to try the folder was left behind";

  chmod(folder.c_str(), 0755);
  shell::check_web_data_folder(folder, shell::folder_ownership::ours);
  EXPECT_EQ(mode_of(folder), 0700u) << "a folder open to others was not narrowed";

  // The system's folder is only looked at, never made or changed.
  fs::path library = root / "Library";
  EXPECT_EQ(shell::check_web_data_folder(library, shell::folder_ownership::system).condition,
            folder_condition::unwritable);
  EXPECT_FALSE(fs::exists(library));
  fs::create_directory(library);
  chmod(library.c_str(), 0755);
  EXPECT_EQ(shell::check_web_data_folder(library, shell::folder_ownership::system).condition,
            folder_condition::usable);
  EXPECT_EQ(mode_of(library), 0755u);

  // A file where a folder on the way should be: nothing can be kept there,
  // whoever runs the program.
  write(root / "blocked", "");
  shell::folder_report blocked = shell::check_web_data_folder(root / "blocked" / "app", shell::folder_ownership::ours);
  EXPECT_EQ(blocked.condition, folder_condition::unwritable);
  EXPECT_EQ(blocked.reason, "Not a directory");
}

TEST_F(WebDataFiles, TheEngineSaltedFoldersAreSearchedButNotTheFolderName) {
  // A folder whose own name reads as a pattern matches only itself.
  fs::path folder = root / "we*ird [data]";
  for (const char* dir : {"storage/aB3/aB3/IndexedDB/9F0", "storage/x-_y/x-_y/IndexedDB/77", "storage/z/z/LocalStorage"})
    fs::create_directories(folder / dir);
  fs::create_directories(root / "weird d" / "storage/q/q/IndexedDB/1");
  write(root / "weird d" / "storage/q/q/IndexedDB/1/IndexedDB.sqlite3", "");
  write(folder / "storage/aB3/aB3/IndexedDB/9F0/IndexedDB.sqlite3", "");
  write(folder / "storage/x-_y/x-_y/IndexedDB/77/IndexedDB.sqlite3", "");
  write(folder / "storage/x-_y/x-_y/IndexedDB/77/IndexedDB.sqlite3-wal", "");
  write(folder / "storage/z/z/LocalStorage/localstorage.sqlite3", "");

  std::vector<fs::path> found = shell::files_matching(folder, "storage/*/*/IndexedDB/*/IndexedDB.sqlite3");
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<fs::path>{folder / "storage/aB3/aB3/IndexedDB/9F0/IndexedDB.sqlite3",
                                          folder / "storage/x-_y/x-_y/IndexedDB/77/IndexedDB.sqlite3"}));
  EXPECT_TRUE(shell::files_matching(root / "nowhere", "*").empty());
}

TEST_F(WebDataFiles, AStartSetsAsideTheDamagedCookieDatabaseOnce) {
  fs::path folder = root / "app";
  const fs::path folders[] = {folder, root / "cache"};
  shell::web_database at = cookies;
  at.file = folder / "cookies.sqlite";
  shell::web_database elsewhere = registrations;
  elsewhere.file = root / "cache" / "registrations.sqlite3";
  const shell::web_database stores[] = {at, elsewhere};
  fs::create_directory(folder);
  write(at.file, std::string(4096, '\x7f'));

  shell::web_data_outcome first = shell::prepare_web_data(folders, shell::folder_ownership::ours, stores,
                                                          saturday_evening);
  EXPECT_EQ(first.keeping, web_data_keeping::persistent);
  EXPECT_EQ(first.notices, std::vector<std::string>{shell::set_aside_notice(
                               at, folder / "cookies.sqlite.damaged-20261213T201530Z")});
  EXPECT_EQ(mode_of(root / "cache"), 0700u);
  EXPECT_FALSE(fs::exists(folder / "cookies.sqlite"));
  EXPECT_EQ(read(folder / "cookies.sqlite.damaged-20261213T201530Z"), std::string(4096, '\x7f'));

  // The engine starts a new one; the next start finds nothing to say.
  make_database(folder / "cookies.sqlite", 1);
  shell::web_data_outcome second = shell::prepare_web_data(folders, shell::folder_ownership::ours, stores,
                                                           saturday_evening);
  EXPECT_EQ(second.keeping, web_data_keeping::persistent);
  EXPECT_TRUE(second.notices.empty()) << second.notices.front();
}

TEST_F(WebDataFiles, AFolderThatCannotBeWrittenKeepsThisSessionOnlyAndTouchesNothing) {
  write(root / "blocked", "");
  fs::create_directory(root / "cache");
  shell::web_database damaged = cookies;
  damaged.file = root / "cache" / "cookies.sqlite";
  write(damaged.file, "garbage");
  const fs::path folders[] = {root / "cache", root / "blocked" / "app"};
  const shell::web_database stores[] = {damaged};
  shell::web_data_outcome outcome = shell::prepare_web_data(folders, shell::folder_ownership::ours, stores,
                                                            saturday_evening);
  EXPECT_EQ(outcome.keeping, web_data_keeping::this_session_only);
  EXPECT_EQ(outcome.notices, std::vector<std::string>{shell::session_only_notice(
                                 {root / "blocked" / "app", folder_condition::unwritable, "Not a directory"})});
  EXPECT_EQ(read(damaged.file), "garbage") << "a damaged database was set aside while nothing could be kept";
}

}  // namespace
