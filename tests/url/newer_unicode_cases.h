// Domain cases that fail here only because ICU 72 (Unicode 15.0) is older
// than the Unicode version the WPT data follows. Each is still run: the test
// insists it still fails, so an entry has to go once ICU catches up.
#pragma once

#include <string_view>

namespace newer_unicode {

inline constexpr std::string_view sharp_s =
    "Unicode 15.1 maps U+1E9E LATIN CAPITAL LETTER SHARP S to U+00DF; ICU 72 maps it to \"ss\"";
inline constexpr std::string_view now_mapped =
    "Unicode 15.1 maps these capitals and compatibility ideographs (U+04C0, U+10A0..U+10C5, U+2132, U+2183, "
    "U+2F868, U+2F874, U+2F91F, U+2F95F, U+2F9BF); ICU 72 has them disallowed";
inline constexpr std::string_view now_ignored =
    "Unicode 15.1 ignores these default ignorables (U+115F, U+1160, U+17B4, U+180E, U+1D175, U+206B, U+FFA0); "
    "ICU 72 has them disallowed";
inline constexpr std::string_view unassigned_before_17 =
    "U+32931 and U+32B9A are CJK Extension J, assigned in Unicode 17; ICU 72 has them unassigned";

struct domain_case {
  std::string_view input;
  std::string_view reason;
};

inline constexpr domain_case cases[] = {
    {"\u1E9E.com", sharp_s},
    {"\u1E9E.foo.com", sharp_s},
    {"FA\u1E9E.de", sharp_s},
    {"FA\u1E9E.DE", sharp_s},
    {"\u04C0.com", now_mapped},  // U+04C0
    {"\U0002F868.com", now_mapped},  // U+2F868
    {"\u2183.com", now_mapped},  // U+2183
    {"\uF951\U0002F868\U0002F874\U0002F91F\U0002F95F\U0002F9BF", now_mapped},  // U+2F868 U+2F874 U+2F91F U+2F95F U+2F9BF
    {"=\u0338\u1899>\u0338.\u1109\u1169\u11BE-\u1874\u10A0", now_mapped},  // U+10A0
    {"\u2260\u1899\u226F.\uC1A3-\u1874\u10A0", now_mapped},  // U+10A0
    {"\U0001E925\U000E016E\uFF0E\u1844\u10AE", now_mapped},  // U+10AE
    {"\U0001E925\U000E016E.\u1844\u10AE", now_mapped},  // U+10AE
    {"\U0001E903\U000E016E.\u1844\u10AE", now_mapped},  // U+10AE
    {"\U0001E903.\u1844\u10AE", now_mapped},  // U+10AE
    {"\U0001E903\U000E016E\uFF0E\u1844\u10AE", now_mapped},  // U+10AE
    {"\U0001E925.\u1844\u10AE", now_mapped},  // U+10AE
    {"\u00DF\uFF61\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"\u00DF\u3002\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"SS\u3002\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"Ss\u3002\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"SS.\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"Ss.\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"SS\uFF61\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"Ss\uFF61\U000102F3\u10AC\u0FB8", now_mapped},  // U+10AC
    {"\u10BA\U000102F8\U000E0104\u3002\U0001D7DD\uD7F6\u103A", now_mapped},  // U+10BA
    {"\u10BA\U000102F8\U000E0104\u30025\uD7F6\u103A", now_mapped},  // U+10BA
    {"\u10BA\U000102F8.5\uD7F6\u103A", now_mapped},  // U+10BA
    {"\uA846\u3002\u2183\u0FB5\uB1AE-", now_mapped},  // U+2183
    {"\uA846\u3002\u2183\u0FB5\u1102\u116A\u11C1-", now_mapped},  // U+2183
    {"\u2132\u17D2.=\u0338", now_mapped},  // U+2132
    {"\u2132\u17D2.\u2260", now_mapped},  // U+2132
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\uB235", now_mapped},  // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6\uFF0E\u1102\u116F\u11BC", now_mapped},  // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6.\uB235", now_mapped},  // U+04C0
    {"\uA9D0\u04C0\u1BAA\u08F6.\u1102\u116F\u11BC", now_mapped},  // U+04C0
    {"\u3002\u3002\u10A3\u226F", now_mapped},  // U+10A3
    {"\u3002\u3002\u10A3>\u0338", now_mapped},  // U+10A3
    {"SS\uAAF6\u18A5.\u22B6\u10C1\u10B6", now_mapped},  // U+10C1 U+10B6
    {"Ss\uAAF6\u18A5.\u22B6\u10C1\u2D16", now_mapped},  // U+10C1
    {"\u10BA.\u03A3", now_mapped},  // U+10BA
    {"\u10BA.\u03C2", now_mapped},  // U+10BA
    {"\u10BA.\u03C3", now_mapped},  // U+10BA
    {"\u10A1\u755D.<\u0338", now_mapped},  // U+10A1
    {"\u10A1\u755D.\u226E", now_mapped},  // U+10A1
    {"\u03C2\u10C5\u3002\u075A", now_mapped},  // U+10C5
    {"\u03A3\u10C5\u3002\u075A", now_mapped},  // U+10C5
    {"\u03A3\u10C5.\u075A", now_mapped},  // U+10C5
    {"\U00010A57.\u10A9\u10B5", now_mapped},  // U+10A9 U+10B5
    {"\U00010A57.\u10A9\u2D15", now_mapped},  // U+10A9
    {"\u10B5\u3002\u06F0\u226E\u00DF\u0745", now_mapped},  // U+10B5
    {"\u10B5\u3002\u06F0<\u0338\u00DF\u0745", now_mapped},  // U+10B5
    {"\u10B5\u3002\u06F0\u226ESS\u0745", now_mapped},  // U+10B5
    {"\u10B5\u3002\u06F0<\u0338SS\u0745", now_mapped},  // U+10B5
    {"\u10B5\u3002\u06F0\u226ESs\u0745", now_mapped},  // U+10B5
    {"\u10B5\u3002\u06F0<\u0338Ss\u0745", now_mapped},  // U+10B5
    {"\u10B5.\u06F0<\u0338SS\u0745", now_mapped},  // U+10B5
    {"\u10B5.\u06F0\u226ESS\u0745", now_mapped},  // U+10B5
    {"\u10B5.\u06F0\u226ESs\u0745", now_mapped},  // U+10B5
    {"\u10B5.\u06F0<\u0338Ss\u0745", now_mapped},  // U+10B5
    {"\u10B6\u0366.", now_mapped},  // U+10B6
    {"\u08BB.\u10A3\U0001E012", now_mapped},  // U+10A3
    {"\u650C\uABED.\u1896-\u10B8", now_mapped},  // U+10B8
    {"\U0001F0B4\u10AB.\u226E", now_mapped},  // U+10AB
    {"\U0001F0B4\u10AB.<\u0338", now_mapped},  // U+10AB
    {"\u10C1\u10B16\u0318\u3002\u00DF\u1B03", now_mapped},  // U+10C1 U+10B1
    {"\u10C1\u10B16\u0318\u3002SS\u1B03", now_mapped},  // U+10C1 U+10B1
    {"\u10C1\u2D116\u0318\u3002Ss\u1B03", now_mapped},  // U+10C1
    {"\u10C1\u10B16\u0318.SS\u1B03", now_mapped},  // U+10C1 U+10B1
    {"\u10C1\u2D116\u0318.Ss\u1B03", now_mapped},  // U+10C1
    {"look\u180Eout.net", now_ignored},  // U+180E
    {"look\u206Bout.net", now_ignored},  // U+206B
    {"\u06B9\uFF0E\u1873\u115F", now_ignored},  // U+115F
    {"\u06B9.\u1873\u115F", now_ignored},  // U+115F
    {"\U0001F57C\uFF0E\uFFA0", now_ignored},  // U+FFA0
    {"\U0001F57C.\u1160", now_ignored},  // U+1160
    {"\U0001D175\u30029\U0001E008\u4B3A1.", now_ignored},  // U+1D175
    {"\u17B4.\uCB87-", now_ignored},  // U+17B4
    {"\u17B4.\u110D\u1170\u11AE-", now_ignored},  // U+17B4
    {"\U0003293120.\u97F3.\uA8661.", unassigned_before_17},  // U+32931
    {"\U00032B9A9\uA369\u17D3.ss", unassigned_before_17},  // U+32B9A
    {"\U00032B9A9\uA369\u17D3.SS", unassigned_before_17},  // U+32B9A
};

}  // namespace newer_unicode
