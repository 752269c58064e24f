#include "shell/web_data.h"

#include <ctime>

namespace shell {
namespace {

constexpr std::string_view session_only_consequence =
    "web data is kept only while the application runs, so the sign-in will not be kept after quitting";

std::string utc_stamp(wall_clock::time_point now) {
  std::time_t seconds = wall_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[sizeof "20261213T201530Z"];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace

web_data_plan plan_web_data(std::span<const folder_report> folders, std::span<const database_report> databases) {
  web_data_plan plan;
  for (const folder_report& folder : folders) {
    if (folder.condition == folder_condition::usable) continue;
    // Opening the stores there would fail on every write, each failure a
    // warning, and keep nothing; a damaged database waits for a launch that
    // can write again.
    plan.keeping = web_data_keeping::this_session_only;
    plan.unusable = folder;
    return plan;
  }
  for (const database_report& report : databases)
    if (report.condition == database_condition::damaged) plan.set_aside.push_back(report.database);
  return plan;
}

std::filesystem::path set_aside_path(const std::filesystem::path& file, wall_clock::time_point now, int attempt) {
  std::string name = file.filename().string() + ".damaged-" + utc_stamp(now);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return file.parent_path() / name;
}

std::vector<std::filesystem::path> companion_files(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> companions;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) companions.emplace_back(file.string() + suffix);
  return companions;
}

std::filesystem::path companion_beside(const std::filesystem::path& companion, const std::filesystem::path& file,
                                       const std::filesystem::path& set_aside) {
  std::string suffix = companion.string().substr(file.string().size());
  return set_aside.string() + suffix;
}

std::string set_aside_notice(const web_database& database, const std::filesystem::path& set_aside) {
  std::string line = "The " + std::string(database.what) + " " + database.file.string() +
                     " was damaged: it has been set aside as " + set_aside.string() + " and a new one started";
  line += database.holds_sign_in ? "; please sign in again." : ".";
  return line;
}

std::string session_only_notice(const folder_report& folder) {
  std::string why = folder.condition == folder_condition::full ? "it is full" : "it cannot be written";
  if (!folder.reason.empty()) why += ": " + folder.reason;
  return "Web data cannot be kept in " + folder.path.string() + " (" + why + "); " +
         std::string(session_only_consequence) + ".";
}

std::string not_set_aside_notice(const web_database& database, std::string_view reason) {
  return "The " + std::string(database.what) + " " + database.file.string() +
         " is damaged and could not be set aside (" + std::string(reason) + "); " +
         std::string(session_only_consequence) + ".";
}

}  // namespace shell
