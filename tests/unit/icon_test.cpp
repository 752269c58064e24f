// The compiled-in default window icon, and the build tool that decodes
// icons/icon.png into it.
#include "icons/icon.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* icon_png_path = TARNWICKET_ICON_PNG;
constexpr const char* embed_tool_path = TARNWICKET_EMBED_ICON;

struct pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

std::string describe_pixel(std::span<const std::uint8_t> rgba, std::size_t index) {
  char text[40];
  std::snprintf(text, sizeof text, "(%u, %u, %u, %u)", rgba[index * 4], rgba[index * 4 + 1],
                rgba[index * 4 + 2], rgba[index * 4 + 3]);
  return text;
}

// Names the first pixel that differs, so that a failure does not print a
// megabyte of bytes.
testing::AssertionResult same_pixels(const pixels& expected, std::uint32_t width,
                                     std::uint32_t height, std::span<const std::uint8_t> actual) {
  if (width != expected.width || height != expected.height) {
    return testing::AssertionFailure()
           << "expected " << expected.width << " x " << expected.height << " pixels, got " << width
           << " x " << height;
  }
  if (actual.size() != expected.rgba.size()) {
    return testing::AssertionFailure() << "expected " << expected.rgba.size()
                                       << " bytes of RGBA, got " << actual.size();
  }
  for (std::size_t i = 0; i < actual.size(); i += 4) {
    if (!std::equal(actual.begin() + i, actual.begin() + i + 4, expected.rgba.begin() + i)) {
      const std::size_t pixel = i / 4;
      return testing::AssertionFailure()
             << "pixel at x " << pixel % width << ", y " << pixel / width << ": expected "
             << describe_pixel(expected.rgba, pixel) << ", got " << describe_pixel(actual, pixel);
    }
  }
  return testing::AssertionSuccess();
}

// Decodes through libpng's simplified API, a different road through libpng
// from the one the embed tool takes.
std::optional<pixels> decode_png_file(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    ADD_FAILURE() << "could not read " << path << ": " << image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  pixels out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "could not decode " << path << ": " << image.message;
    return std::nullopt;
  }
  return out;
}

std::uint8_t alpha_at(const icons::rgba_image& image, std::uint32_t x, std::uint32_t y) {
  return image.rgba[(std::size_t{y} * image.width + x) * 4 + 3];
}

TEST(DefaultWindowIcon, Is512By512With4BytesAPixel) {
  const icons::rgba_image icon = icons::default_window_icon();
  EXPECT_EQ(icon.width, 512u);
  EXPECT_EQ(icon.height, 512u);
  EXPECT_EQ(icon.rgba.size(), 1'048'576u);
}

TEST(DefaultWindowIcon, IsTransparentAtItsEdgesAndOpaqueAtItsCentre) {
  const icons::rgba_image icon = icons::default_window_icon();
  ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  const std::uint32_t last_x = icon.width - 1;
  const std::uint32_t last_y = icon.height - 1;
  // The rounded square stands clear of the image's border all round.
  for (std::uint32_t i = 0; i < icon.width; ++i) {
    EXPECT_EQ(alpha_at(icon, i, 0), 0) << "top edge, x " << i;
    EXPECT_EQ(alpha_at(icon, i, last_y), 0) << "bottom edge, x " << i;
  }
  for (std::uint32_t i = 0; i < icon.height; ++i) {
    EXPECT_EQ(alpha_at(icon, 0, i), 0) << "left edge, y " << i;
    EXPECT_EQ(alpha_at(icon, last_x, i), 0) << "right edge, y " << i;
  }
  EXPECT_EQ(alpha_at(icon, icon.width / 2, icon.height / 2), 255) << "centre";
}

// Catches an embed that is stale or that decodes differently from libpng.
TEST(DefaultWindowIcon, HoldsThePixelsOfIconPng) {
  const std::optional<pixels> decoded = decode_png_file(icon_png_path);
  ASSERT_TRUE(decoded);
  const icons::rgba_image icon = icons::default_window_icon();
  EXPECT_TRUE(same_pixels(*decoded, icon.width, icon.height, icon.rgba));
}

// ---------------------------------------------------------------------------
// The embed tool, run as the build runs it.

struct run_result {
  int exit_status;  // 128 + signal number if killed by a signal
  std::string standard_error;
};

run_result run_embed_tool(const fs::path& input, const fs::path& output) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, "pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl(embed_tool_path, embed_tool_path, input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string standard_error;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    standard_error.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {exit_status, standard_error};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::optional<std::uint32_t> number_after(std::string_view text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  bool any = false;
  for (std::size_t i = at + label.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    any = true;
  }
  return any ? std::optional{value} : std::nullopt;
}

// Reads back the pixels that a generated source defines: its dimension
// constants and the bytes of the string literal pieces that hold the pixels,
// one piece a line.
std::optional<pixels> read_generated_source(std::string_view source) {
  pixels out;
  const auto width = number_after(source, "icon_width = ");
  const auto height = number_after(source, "icon_height = ");
  if (!width || !height) return std::nullopt;
  out.width = *width;
  out.height = *height;
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        out.rgba.push_back(static_cast<std::uint8_t>(line[i]));
        continue;
      }
      ++i;
      if (i < line.size() && octal(line[i])) {
        unsigned value = 0;
        for (int digits = 0; digits < 3 && i < line.size() && octal(line[i]); ++digits, ++i) {
          value = value * 8 + static_cast<unsigned>(line[i] - '0');
        }
        --i;
        out.rgba.push_back(static_cast<std::uint8_t>(value));
      } else if (i < line.size()) {
        out.rgba.push_back(static_cast<std::uint8_t>(line[i]));  // \\ \" \'
      }
    }
  }
  return out;
}

struct png_description {
  int color_type;
  int bit_depth;
  bool interlaced = false;
  std::vector<std::uint16_t> samples;  // rows from the top, channels interleaved
  std::vector<png_color> palette = {};
  std::vector<png_byte> palette_alpha = {};  // tRNS for a palette image
};

constexpr std::uint32_t test_width = 3;
constexpr std::uint32_t test_height = 2;

int channels_of(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// The rows of a test image as a PNG file stores them before filtering:
// samples packed at the file's bit depth, most significant first.
std::vector<png_byte> pack_rows(const png_description& description, std::size_t row_bytes) {
  const std::size_t row_samples = test_width * static_cast<std::size_t>(channels_of(description.color_type));
  std::vector<png_byte> data(row_bytes * test_height);
  for (std::size_t y = 0; y < test_height; ++y) {
    png_byte* row = data.data() + y * row_bytes;
    for (std::size_t s = 0; s < row_samples; ++s) {
      const std::uint16_t value = description.samples[y * row_samples + s];
      if (description.bit_depth == 16) {
        row[s * 2] = static_cast<png_byte>(value >> 8);
        row[s * 2 + 1] = static_cast<png_byte>(value & 0xFF);
      } else {
        const std::size_t bit = s * static_cast<std::size_t>(description.bit_depth);
        const int shift = 8 - description.bit_depth - static_cast<int>(bit % 8);
        row[bit / 8] = static_cast<png_byte>(row[bit / 8] | (value << shift));
      }
    }
  }
  return data;
}

// Writes a test_width x test_height PNG exactly as described, through the
// classic API, which gives control over every storage choice.
bool write_png(const fs::path& path, const png_description& description) {
  const std::size_t row_bytes =
      (test_width * static_cast<std::size_t>(channels_of(description.color_type) * description.bit_depth) + 7) / 8;
  // Everything with a destructor exists before setjmp, so that a longjmp
  // back to it skips no destructor.
  std::vector<png_byte> data = pack_rows(description, row_bytes);
  std::vector<png_bytep> rows;
  for (std::size_t y = 0; y < test_height; ++y) rows.push_back(data.data() + y * row_bytes);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, test_width, test_height, description.bit_depth, description.color_type,
               description.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!description.palette.empty()) {
    png_set_PLTE(png, info, description.palette.data(), static_cast<int>(description.palette.size()));
  }
  if (!description.palette_alpha.empty()) {
    png_set_tRNS(png, info, description.palette_alpha.data(),
                 static_cast<int>(description.palette_alpha.size()), nullptr);
  }
  png_write_info(png, info);
  png_set_interlace_handling(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

class EmbedTool : public testing::Test {
protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::temp_directory_path() /
                 ("tarnwicket-embed-icon-test-" + std::to_string(getpid()) + "-" + test->name());
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
};

struct conversion_case {
  const char* name;
  png_description file;
  std::vector<std::uint8_t> expected_rgba;  // test_width x test_height, rows from the top
};

const std::vector<std::uint8_t> rgba_pattern = {
    255, 0, 0, 255,    0,   255, 0,   128,  0,  0,  255, 0,   // top row
    1,   2, 3, 4,      250, 251, 252, 253,  10, 20, 30,  40,  // bottom row
};

const std::vector<conversion_case> conversion_cases = {
    {"8-bit RGBA is taken as it is",
     {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {rgba_pattern.begin(), rgba_pattern.end()}},
     rgba_pattern},
    {"interlaced 8-bit RGBA comes out in plain row order",
     {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {rgba_pattern.begin(), rgba_pattern.end()}},
     rgba_pattern},
    {"8-bit RGB becomes opaque",
     {PNG_COLOR_TYPE_RGB, 8, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 250, 251, 252, 10, 20, 30}},
     {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 255, 250, 251, 252, 255, 10, 20, 30, 255}},
    {"8-bit grey is spread over the three colours",
     {PNG_COLOR_TYPE_GRAY, 8, false, {0, 128, 255, 7, 77, 177}},
     {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 7, 7, 7, 255, 77, 77, 77, 255, 177, 177, 177, 255}},
    {"8-bit grey with alpha keeps its alpha",
     {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0, 0, 128, 64, 255, 255, 7, 1, 77, 200, 177, 99}},
     {0, 0, 0, 0, 128, 128, 128, 64, 255, 255, 255, 255, 7, 7, 7, 1, 77, 77, 77, 200, 177, 177, 177, 99}},
    {"1-bit grey becomes black and white",
     {PNG_COLOR_TYPE_GRAY, 1, false, {1, 0, 1, 0, 1, 0}},
     {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
    {"16-bit RGBA is reduced to 8 bits a sample",
     {PNG_COLOR_TYPE_RGB_ALPHA, 16, false,
      {65535, 0, 32896, 65535, 257, 514, 771, 1028, 0, 0, 0, 0,
       65278, 25700, 51400, 32896, 2570, 5140, 7710, 10280, 65535, 65535, 65535, 257}},
     {255, 0, 128, 255, 1, 2, 3, 4, 0, 0, 0, 0, 254, 100, 200, 128, 10, 20, 30, 40, 255, 255, 255, 1}},
    {"palette colours with a transparency table",
     {PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 2, 1, 0}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {0, 128}},
     {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 70, 80, 90, 255, 40, 50, 60, 128, 10, 20, 30, 0}},
    {"2-bit palette without transparency is opaque",
     {PNG_COLOR_TYPE_PALETTE, 2, false, {3, 0, 1, 2, 3, 0}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {250, 251, 252}}},
     {250, 251, 252, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 250, 251, 252, 255, 1, 2, 3, 255}},
};

void expect_conversion(const fs::path& directory, const conversion_case& c) {
  SCOPED_TRACE(c.name);
  const fs::path input = directory / "input.png";
  const fs::path output = directory / "output.cpp";
  ASSERT_TRUE(write_png(input, c.file));

  const run_result run = run_embed_tool(input, output);
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");

  const std::optional<pixels> generated = read_generated_source(read_file(output));
  ASSERT_TRUE(generated) << "the generated source defines no icon_width and icon_height";
  EXPECT_TRUE(same_pixels({test_width, test_height, c.expected_rgba}, generated->width,
                          generated->height, generated->rgba));
}

TEST_F(EmbedTool, WritesEveryKindOfPngAs8BitRgbaRowsFromTheTop) {
  for (const conversion_case& c : conversion_cases) expect_conversion(directory_, c);
}

TEST_F(EmbedTool, WritesThePixelsThatLibpngDecodesFromIconPng) {
  const fs::path output = directory_ / "icon_data.cpp";
  const run_result run = run_embed_tool(icon_png_path, output);
  ASSERT_EQ(run.exit_status, 0) << run.standard_error;

  const std::optional<pixels> decoded = decode_png_file(icon_png_path);
  const std::optional<pixels> generated = read_generated_source(read_file(output));
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(generated) << "the generated source defines no icon_width and icon_height";
  EXPECT_TRUE(same_pixels(*decoded, generated->width, generated->height, generated->rgba));
}

struct failure_case {
  const char* name;
  std::optional<std::string> input_contents;  // nullopt: the input does not exist
  bool output_directory_missing = false;
};

std::string icon_png_bytes() { return read_file(icon_png_path); }

std::string with_flipped_byte(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  return bytes;
}

TEST_F(EmbedTool, FailsWithOneLineAndStatus1AndWritesNothing) {
  const std::string png = icon_png_bytes();
  ASSERT_GT(png.size(), 200u);
  const std::vector<failure_case> cases = {
      {"the input does not exist", std::nullopt},
      {"the input is empty", ""},
      {"the input is text", "this is not an image\n"},
      {"the input stops inside the image data", png.substr(0, 120)},
      {"the image data is corrupt", with_flipped_byte(png, 150)},
      {"the output's directory does not exist", png, true},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = directory_ / "input.png";
    const fs::path output = directory_ / (c.output_directory_missing ? "missing/out.cpp" : "out.cpp");
    fs::remove(input);
    if (c.input_contents) write_file(input, *c.input_contents);

    const run_result run = run_embed_tool(input, output);
    EXPECT_EQ(run.exit_status, 1) << run.standard_error;
    const std::string& culprit = c.output_directory_missing ? output.string() : input.string();
    EXPECT_TRUE(run.standard_error.starts_with("tarnwicket-embed-icon: " + culprit + ": "))
        << "expected a report naming " << culprit << ", got: " << run.standard_error;
    EXPECT_TRUE(run.standard_error.ends_with('\n') &&
                run.standard_error.find('\n') == run.standard_error.size() - 1)
        << "expected exactly one line, got: " << run.standard_error;
    EXPECT_FALSE(fs::exists(output)) << "a failed run left " << output;
  }
}

}  // namespace
