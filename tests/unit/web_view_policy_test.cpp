// What the web view answers by itself: dialogs, permissions, authentication,
// responses and the extra mouse buttons.
#include "shell/web_view_policy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "page_script_call.h"

namespace {

using shell::permission_request;

TEST(ScriptDialogs, ShowNothingAndAnswerAtOnce) {
  using shell::script_dialog_kind;
  EXPECT_FALSE(shell::answer_script_dialog(script_dialog_kind::confirm).confirmed) << "confirm must answer false";
  EXPECT_FALSE(shell::answer_script_dialog(script_dialog_kind::prompt).prompt_text) << "prompt must answer null";
  EXPECT_TRUE(shell::answer_script_dialog(script_dialog_kind::before_unload_confirm).confirmed)
      << "leaving a page must not be held up";
}

TEST(Permissions, OnlyCameraAndMicrophoneAreGranted) {
  struct permission_case {
    const char* what;
    permission_request request;
    shell::permission_answer expected;
  };
  auto media = [](bool audio, bool video, bool display) {
    permission_request r;
    r.what = permission_request::kind::media_capture;
    r.audio = audio;
    r.video = video;
    r.display = display;
    return r;
  };
  auto of = [](permission_request::kind what) {
    permission_request r;
    r.what = what;
    return r;
  };
  using enum shell::permission_answer;
  using kind = permission_request::kind;
  const permission_case cases[] = {
      {"microphone", media(true, false, false), grant},
      {"camera", media(false, true, false), grant},
      {"camera and microphone", media(true, true, false), grant},
      {"screen capture", media(false, false, true), deny},
      {"screen capture with sound", media(true, false, true), deny},
      {"capture of nothing", media(false, false, false), deny},
      {"geolocation", of(kind::geolocation), deny},
      {"notifications", of(kind::notifications), deny},
      {"pointer lock", of(kind::pointer_lock), deny},
      {"clipboard", of(kind::clipboard), deny},
      {"device info", of(kind::device_info), deny},
      {"website data access", of(kind::website_data_access), deny},
      {"media key system", of(kind::media_key_system), deny},
      {"anything else", of(kind::other), deny},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::decide_permission(c.request), c.expected)
        << c.what << " was " << (c.expected == grant ? "denied" : "granted");
}

TEST(Responses, WhatTheWebViewCanShowLoadsAndNothingElse) {
  using enum shell::response_answer;
  constexpr shell::engine_traits pdf_finishes{.pdf_viewer_finishes = true};
  constexpr shell::engine_traits pdf_never_finishes{.pdf_viewer_finishes = false};
  struct response_case {
    const char* what;
    shell::frame_response response;
    shell::engine_traits engine;
    shell::response_answer expected;
  };
  const response_case cases[] = {
      {"a page", {"text/html", true, true}, pdf_never_finishes, load},
      {"a page in a frame", {"text/html", false, true}, pdf_never_finishes, load},
      {"an image", {"image/png", true, true}, pdf_never_finishes, load},
      {"text sent as an attachment", {"text/plain", true, true}, pdf_never_finishes, load},
      {"bytes the web view cannot show", {"application/octet-stream", true, false}, pdf_finishes, refuse},
      {"bytes in a frame", {"application/octet-stream", false, false}, pdf_never_finishes, refuse},
      {"an archive", {"application/zip", true, false}, pdf_finishes, refuse},
      {"a type the web view cannot show, whatever it is called", {"text/html", true, false}, pdf_finishes, refuse},
      {"a whole page of PDF", {"application/pdf", true, true}, pdf_never_finishes, load},
      {"a PDF in a frame, where the viewer finishes", {"application/pdf", false, true}, pdf_finishes, load},
      {"a PDF in a frame, where it never finishes", {"application/pdf", false, true}, pdf_never_finishes, refuse},
      {"a PDF by its other name", {"Text/PDF", false, true}, pdf_never_finishes, refuse},
      {"a PDF the web view cannot show", {"application/pdf", true, false}, pdf_finishes, refuse},
      {"a type that merely begins like PDF", {"application/pdfx", false, true}, pdf_never_finishes, load},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::decide_response(c.response, c.engine), c.expected)
        << c.what << " was " << (c.expected == load ? "refused" : "loaded");
}

TEST(CrashRestarts, CrashesInARowWaitLongerAndAPageThatStaysUpStartsAfresh) {
  using namespace std::chrono_literals;
  using ms = std::chrono::milliseconds;
  struct restart_case {
    const char* what;
    // Each crash comes this long after the reload before it (the first after the start).
    std::vector<ms> up_for;
    std::vector<ms> waits;
  };
  const restart_case cases[] = {
      {"one crash", {5000ms}, {0ms}},
      {"a page that ends its process as it loads",
       {700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms},
       {0ms, 1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 32000ms, 60000ms, 60000ms, 60000ms}},
      {"a page that stays up half a minute", {700ms, 700ms, 700ms, 30000ms, 700ms}, {0ms, 1000ms, 2000ms, 0ms, 1000ms}},
      {"a page that stays up a little less", {700ms, 700ms, 29999ms}, {0ms, 1000ms, 2000ms}},
      {"crashes far apart", {60000ms, 45000ms, 31000ms}, {0ms, 0ms, 0ms}},
  };
  for (const auto& c : cases) {
    shell::crash_restarts restarts;
    auto reloaded = shell::crash_restarts::clock::time_point{} + 1000h;
    std::vector<ms> waits;
    for (ms up : c.up_for) {
      waits.push_back(restarts.after_crash(reloaded + up));
      reloaded += up + waits.back();
    }
    EXPECT_EQ(waits, c.waits) << c.what;
  }
}

TEST(ExtraMouseButtons, ReachThePageBeforeMovingThroughHistory) {
  using shell::extra_mouse_button;
  using shell::history_move;
  shell::pointer_event back{.button = extra_mouse_button::back, .press = false, .x = 12.5, .y = 40,
                            .shift = true, .ctrl = false, .alt = false, .meta = false};
  shell::pointer_event forward = back;
  forward.button = extra_mouse_button::forward;
  shell::pointer_event press = back;
  press.press = true;

  EXPECT_EQ(shell::dom_button(extra_mouse_button::back), 3);
  EXPECT_EQ(shell::dom_button(extra_mouse_button::forward), 4);
  EXPECT_EQ(shell::history_move_after(back, false), history_move::back);
  EXPECT_EQ(shell::history_move_after(forward, false), history_move::forward);
  EXPECT_EQ(shell::history_move_after(back, true), history_move::none) << "the page cancelled the mouseup";
  EXPECT_EQ(shell::history_move_after(press, false), history_move::none) << "a press alone moved the history";

  auto script = shell::synthetic_mouse_event_script(back);
  EXPECT_EQ(page_script_argument(script, "shell/synthetic_mouse_event.js"),
            nlohmann::json::parse(R"({"type": "mouseup", "button": 3, "x": 12.5, "y": 40,
                                      "shiftKey": true, "ctrlKey": false, "altKey": false, "metaKey": false})"));
  EXPECT_NE(script.find("document.documentElement"), std::string::npos) << "no fallback when nothing is under the pointer";
  // WebKit cuts the page's coordinates to whole units: a hair below 250 is 250.
  shell::pointer_event near = back;
  near.y = 249.99996;
  EXPECT_EQ(page_script_argument(shell::synthetic_mouse_event_script(near), "shell/synthetic_mouse_event.js")
                .value("y", 0.0),
            250.0);
  EXPECT_EQ(page_script_argument(shell::synthetic_mouse_event_script(press), "shell/synthetic_mouse_event.js")
                .value("type", ""),
            "mousedown");
}

}  // namespace
