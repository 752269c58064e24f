// What the web view answers by itself: dialogs, permissions, authentication,
// responses and the extra mouse buttons.
#include "shell/web_view_policy.h"

#include <gtest/gtest.h>

#include <optional>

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

TEST(ExtraMouseButtons, ThePointerIsReadOnThePageBelowTheEnginesInset) {
  // A view 860 units high; on macOS the page sits 28 units below the view's
  // top, under the title bar the view extends beneath.
  struct point_case {
    const char* what;
    bool flipped;
    double inset;
    shell::logical_position in_view;
    std::optional<shell::logical_position> on_page;
  };
  using pos = shell::logical_position;
  const point_case cases[] = {
      {"flipped, no inset", true, 0, {40, 100}, pos{40, 100}},
      {"flipped, no inset, the view's top edge", true, 0, {40, 0}, pos{40, 0}},
      {"not flipped, no inset", false, 0, {40, 100}, pos{40, 760}},
      {"flipped, inset 28", true, 28, {40, 100}, pos{40, 72}},
      {"not flipped, inset 28", false, 28, {40, 100}, pos{40, 732}},
      {"not flipped, inset 28, the page's top edge", false, 28, {40, 832}, pos{40, 0}},
      {"not flipped, inset 28, the view's bottom edge", false, 28, {40, 0}, pos{40, 832}},
      {"flipped, a point inside the inset", true, 28, {40, 10}, std::nullopt},
      {"not flipped, a point inside the inset", false, 28, {40, 850}, std::nullopt},
      {"flipped, below the view", true, 0, {40, 861}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = shell::page_point(c.in_view, {.height = 860, .flipped = c.flipped, .top_inset = c.inset});
    ASSERT_EQ(got.has_value(), c.on_page.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->x, c.on_page->x) << c.what;
    EXPECT_EQ(got->y, c.on_page->y) << c.what;
  }
}

TEST(ExtraMouseButtons, TheInsetIsThePartOfTheViewAboveTheLayout) {
  // The view fills a window's content, 1280 x 888; the window's layout rect
  // (what no title bar covers) is the content less 28 units at its top.
  const shell::logical_rect view{0, 0, 1280, 888};
  struct inset_case {
    const char* what;
    shell::logical_rect layout;
    bool flipped;
    double inset;
  };
  const inset_case cases[] = {
      {"y up: the layout ends 28 below the view's top", {0, 0, 1280, 860}, false, 28},
      {"y down: the layout starts 28 below the view's top", {0, 28, 1280, 860}, true, 28},
      {"full screen: no title bar", {0, 0, 1280, 888}, false, 0},
      {"a layout reaching past the view's top", {0, 0, 1280, 900}, false, 0},
      {"a layout wholly below the view", {0, -100, 1280, 50}, false, 888},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::top_inset_above(view, c.layout, c.flipped), c.inset) << c.what;
}

}  // namespace
