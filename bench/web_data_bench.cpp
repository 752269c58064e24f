// What the check of the web data costs each start: on the folders of a
// signed-in user (a cookie database with a few hundred cookies, the HSTS
// list, a small and a large IndexedDB database, service worker
// registrations) and on a first start, when nothing is there yet.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/web_data_check.h"

namespace {

namespace fs = std::filesystem;

// IndexedDB's databases order their keys by a collation of WebKit's own,
// which the check does not have.
int engine_order(void*, int left_size, const void* left, int right_size, const void* right) {
  int common = std::memcmp(left, right, static_cast<std::size_t>(std::min(left_size, right_size)));
  return common ? common : left_size - right_size;
}

void make_database(const fs::path& file, int rows, int bytes, bool engine_collation = false) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  std::string sql = "BEGIN; CREATE TABLE kept (id INTEGER PRIMARY KEY, host TEXT, value BLOB);";
  if (engine_collation) {
    sqlite3_create_collation(db, "IDBKEY", SQLITE_UTF8, nullptr, engine_order);
    sql += "CREATE INDEX by_key ON kept (host COLLATE IDBKEY);";
  }
  for (int i = 0; i < rows; ++i)
    sql += "INSERT INTO kept (host, value) VALUES ('host" + std::to_string(i) + ".example', randomblob(" +
           std::to_string(bytes) + "));";
  sql += "COMMIT;";
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

struct web_data_folders {
  fs::path root, data, cache;
  web_data_folders() {
    std::string pattern = (fs::temp_directory_path() / "web-data-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    data = root / "share/pro.tarnwicket.desktop.preview";
    cache = root / "cache/pro.tarnwicket.desktop.preview";
  }
  ~web_data_folders() { fs::remove_all(root); }

  void sign_in() {
    make_database(data / "cookies.sqlite", 300, 200);
    make_database(cache / "HSTS/hsts-storage.sqlite", 50, 50);
    make_database(data / "storage/aB3/aB3/IndexedDB/9F0/IndexedDB.sqlite3", 200, 1024, true);
    make_database(data / "storage/aB3/aB3/IndexedDB/C41/IndexedDB.sqlite3", 8000, 1024, true);
    make_database(data / "serviceworkers/ServiceWorkerRegistrations-8.sqlite3", 2, 200);
  }

  // As the GTK shell lists them at start.
  shell::web_data_outcome check() const {
    std::vector<shell::web_database> databases = {
        {data / "cookies.sqlite", "cookie database", true},
        {cache / "HSTS/hsts-storage.sqlite", "HSTS database", false}};
    for (fs::path& file : shell::files_matching(data, "storage/*/*/IndexedDB/*/IndexedDB.sqlite3"))
      databases.push_back({std::move(file), "IndexedDB database", false});
    for (fs::path& file : shell::files_matching(data, "serviceworkers/ServiceWorkerRegistrations-*.sqlite3"))
      databases.push_back({std::move(file), "service worker database", false});
    const fs::path folders[] = {data, cache};
    return shell::prepare_web_data(folders, shell::folder_ownership::ours, databases, shell::wall_clock::now());
  }
};

void check_signed_in_user(benchmark::State& state) {
  web_data_folders folders;
  folders.sign_in();
  for (auto _ : state) {
    shell::web_data_outcome outcome = folders.check();
    if (!outcome.notices.empty()) state.SkipWithError(outcome.notices.front().c_str());
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(check_signed_in_user)->Unit(benchmark::kMicrosecond);

void check_first_start(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto folders = std::make_unique<web_data_folders>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(folders->check());
    state.PauseTiming();
    folders.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(check_first_start)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
