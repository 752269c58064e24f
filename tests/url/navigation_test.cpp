// The navigation policy's three predicates over the edge cases that the URL
// parser's normalization and the form-urlencoded decoding decide.
#include <gtest/gtest.h>

#include <string>

#include "src/navigation.h"

namespace {

// A hand-off challenge: 43 characters of the base64url alphabet.
const std::string C = "Aa0-_bcdefghijklmnopqrstuvwxyzBCDEFGHIJ1234";
// C with one character changed, and C a character short or long.
std::string with_char(char c) { return C.substr(0, 20) + c + C.substr(21); }
// P and G are the two hosts the case URLs are built from.
const std::string P = "app.tarnwicket.pro";
const std::string G = "accounts.google.com";
// The one hand-off shape that the table accepts: https, host P, path /api/desktop/auth, then
// step=browser followed by the challenge as the only pairs.
const std::string handoff = "https://" + P + "/api/desktop/auth?step=browser&challenge=" + C;

struct classification_case {
  std::string url;
  bool platform;
  bool google;
  bool handoff;
};

// The table shows the parser's normalization feeding the policy. Upper-case scheme and host and
// the default port 443 still count as the platform, but port 8443, http and a trailing-dot host do
// not. Empty credentials (":@") serialize away. The hand-off needs step then challenge in that
// order with no other pairs, and empty "&" sequences are ignored. It allows no fragment, not even
// an empty one, and an exact path after dot segments are removed. The challenge must decode to 43
// base64url characters.
const classification_case cases[] = {
    {"https://" + P + "/", true, false, false},
    {"https://" + P + "/api/desktop/auth", true, false, false},
    {"HTTPS://APP.TARNWICKET.PRO:443/", true, false, false},
    {"https://" + P + ":8443/", false, false, false},
    {"http://" + P + "/", false, false, false},
    {"https://" + P + "./", false, false, false},
    // Credentials are checked before the path and query, which here are the hand-off's.
    {"https://user@" + P + "/api/desktop/auth?step=browser&challenge=" + C, false, false, false},
    {"https://:secret@" + P + "/api/desktop/auth?step=browser&challenge=" + C, false, false, false},
    {"https://:@" + P + "/", true, false, false},
    {handoff, true, false, true},
    {"https://" + P + "/api/desktop/auth?challenge=" + C + "&step=browser", true, false, false},
    {handoff + "&x=1", true, false, false},
    {handoff + "&step=browser", true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&step=browser&challenge=" + C, true, false, false},
    {handoff + "&", true, false, true},
    {"https://" + P + "/api/desktop/auth?&step=browser&&challenge=" + C, true, false, true},
    {handoff + "#", true, false, false},
    {handoff + "#top", true, false, false},
    {"https://" + P + "/api/desktop/auth?step=Browser&challenge=" + C, true, false, false},
    {"https://" + P + "/api/desktop/auth?st%65p=browser&challenge=" + C, true, false, true},
    {"https://" + P + "/api/desktop/auth?step=browse%72&ch%61llenge=" + C, true, false, true},
    {"https://" + P + "/api/desktop/auth?step=browser%&challenge=" + C, true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=" + C.substr(0, 42) + "%", true, false, false},
    // "%C3%A9" decodes to one code point, which is not in the alphabet.
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=%C3%A9" + C.substr(0, 41), true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=" + C.substr(1), true, false, false},
    {handoff + "x", true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=" + with_char('.'), true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=" + with_char('='), true, false, false},
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=" + with_char('+'), true, false, false},
    // "%41" is "A": 45 characters written, 43 once decoded.
    {"https://" + P + "/api/desktop/auth?step=browser&challenge=%41" + C.substr(1), true, false, true},
    {"https://" + P + "/api/desktop/auth/?step=browser&challenge=" + C, true, false, false},
    {"https://" + P + "/api/desktop/./auth?step=browser&challenge=" + C, true, false, true},
    {"https://" + P + "/api/desktop/%61uth?step=browser&challenge=" + C, true, false, false},
    {"https://" + G + "/o/oauth2/v2/auth?client_id=x&redirect_uri=https%3A%2F%2F" + P + "%2F&response_type=code", false,
     true, false},
    {"https://" + G + "/o/oauth2/auth", false, true, false},
    {"https://" + G + ":443/o/oauth2/auth", false, true, false},
    {"https://" + G + "/o/oauth2/v2/auth#anything", false, true, false},
    {"https://" + G + "/o/oauth2/v2/auth/", false, false, false},
    {"https://" + G + "/O/oauth2/auth", false, false, false},
    {"http://" + G + "/o/oauth2/auth", false, false, false},
    {"https://" + G + "/signin", false, false, false},
};

// Spells a bool as a word for the failure messages.
std::string verdict(bool value) { return value ? "true" : "false"; }

TEST(UrlClassification, EdgeCasesAreClassifiedAsThePolicyRequires) {
  // The off-by-one rows depend on C being 43 characters: C.substr(1) gives 42 and handoff + "x"
  // gives 44.
  ASSERT_EQ(43u, C.size());
  for (const auto& c : cases) {
    // The predicates take a parsed record, not the text, so every case must parse first. This is
    // why the table's verdicts depend on normalization.
    const auto url = url::parse(c.url);
    // url.error() is streamed only when the ASSERT fails, which is exactly when there is an error
    // to read.
    ASSERT_TRUE(url.has_value()) << c.url << " should parse, but failed: " << url.error().message();
    EXPECT_EQ(c.platform, is_platform_navigation(*url))
        << c.url << ": expected platform navigation " << verdict(c.platform);
    EXPECT_EQ(c.google, is_google_authorization(*url))
        << c.url << ": expected Google authorization " << verdict(c.google);
    EXPECT_EQ(c.handoff, is_browser_handoff(*url)) << c.url << ": expected browser hand-off " << verdict(c.handoff);
  }
}

// platform_base_url and desktop_sign_in_url must survive parsing unchanged (href equal to the
// input) and be classified as the policy expects: both count as platform navigation, and neither
// is the hand-off.
TEST(UrlClassification, CompiledInUrlsAreWhatThePolicyExpects) {
  const auto base = url::parse(platform_base_url);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(platform_base_url, base->href()) << "the platform base URL should already be in canonical form";
  EXPECT_TRUE(is_platform_navigation(*base));
  EXPECT_FALSE(is_browser_handoff(*base));

  const auto sign_in = url::parse(desktop_sign_in_url);
  ASSERT_TRUE(sign_in.has_value());
  EXPECT_EQ(desktop_sign_in_url, sign_in->href()) << "the desktop sign-in URL should already be in canonical form";
  EXPECT_TRUE(is_platform_navigation(*sign_in));
  EXPECT_FALSE(is_google_authorization(*sign_in));
  EXPECT_FALSE(is_browser_handoff(*sign_in)) << "the desktop sign-in URL has no query, so it is not the hand-off";
}

}  // namespace
