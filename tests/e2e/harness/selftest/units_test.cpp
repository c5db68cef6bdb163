// The harness parts that need no other process: PNG encoding, command-line quoting and
// fwwalk's scripts.
#include "png_decoder.h"
#include "png_writer.h"
#include "process.h"
#include "walk_script.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>

using namespace fw_e2e;

namespace {

// Each byte depends on the pixel's position, so swapped rows, columns or channels change the data:
// pixel (1, 0) is 37, 0, 13 and pixel (0, 1) is 1, 91, 13. The casts wrap at 256, so x = 7, y = 0
// gives 259, stored as 3.
Image Pattern(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.rgb.insert(image.rgb.end(), {static_cast<uint8_t>(x * 37 + y), static_cast<uint8_t>(y * 91),
                                         static_cast<uint8_t>((x ^ y) * 13)});
  return image;
}

}  // namespace

TEST(PngWriter, EncodesImagesThatDecodeToTheSamePixels) {
  // The first three widths give rows of 3, 9 and 51 bytes, none a multiple of four, so row padding
  // slipped into the data would show up in the comparison.
  for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {17, 5}, {640, 3}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const Image image = Pattern(width, height);
    const auto png = EncodePng(image);
    const auto header = fw_e2e_test::ReadPngHeader(png);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, static_cast<uint32_t>(width));
    EXPECT_EQ(header->height, static_cast<uint32_t>(height));
    EXPECT_EQ(header->bitDepth, 8);
    // Colour type 2 is PNG's RGB without alpha, which matches the three bytes per pixel that
    // Pattern writes.
    EXPECT_EQ(header->colourType, 2);
    const auto decoded = fw_e2e_test::DecodePng(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->rgb, image.rgb);
  }
}

TEST(PngWriter, RefusesEmptyOrInconsistentImages) {
  EXPECT_TRUE(EncodePng(Image{}).empty());
  Image short_ = Pattern(4, 4);
  // A 4 by 4 image needs 48 bytes; with 47 the size no longer fits the data and the encoder must
  // return nothing.
  short_.rgb.pop_back();
  EXPECT_TRUE(EncodePng(short_).empty());
}

TEST(CommandLine, ArgumentsSurviveTheWindowsParser) {
  // Each entry strains a quoting rule: an empty argument vanishes without quotes, blanks and tabs
  // split an unquoted one, and backslashes are literal except in front of a quote, where they must
  // be doubled. That includes the closing quote added around a path that ends in a backslash.
  const std::vector<std::wstring> arguments = {L"plain",
                                               L"two words",
                                               L"",
                                               L"say \"hi\"",
                                               L"C:\\Program Files\\dir\\",
                                               L"back\\\\\"slash",
                                               L"tab\there",
                                               L"ends with \\",
                                               L"\\\\server\\share",
                                               L"a=b+c"};
  const std::wstring line = JoinCommandLine([&] {
    // The parser reads the first item by simpler rules meant for a program path, so a path fills
    // that slot and the real arguments are compared from index 1.
    std::vector<std::wstring> all = {L"C:\\tools\\prog.exe"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }());
  int count = 0;
  // CommandLineToArgvW returns one block holding the pointers and the strings, released by a
  // single LocalFree; the smart pointer does this also when an assertion leaves the test early.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> parsed(CommandLineToArgvW(line.c_str(), &count), &LocalFree);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1) << std::string(line.begin(), line.end());
  for (size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(parsed.get()[i + 1], arguments[i]);
}

TEST(WalkScript, ParsesEveryStepWordAndRejectsMalformedOnes) {
  using fw_walk::Step;
  using fw_walk::StepKind;
  // Words without a number carry 0, while ok and cancel are shorthand for clicking the controls 1
  // and 2, the values of IDOK and IDCANCEL.
  const std::pair<const wchar_t*, std::vector<Step>> valid[] = {
      {L"ok", {{StepKind::Click, 1}}},
      {L"cancel", {{StepKind::Click, 2}}},
      {L"check:1007+ok", {{StepKind::Check, 1007}, {StepKind::Click, 1}}},
      {L"uncheck:5+click:1020", {{StepKind::Uncheck, 5}, {StepKind::Click, 1020}}},
      {L"select:0+enter", {{StepKind::Select, 0}, {StepKind::Enter, 0}}},
      {L"escape+close+none", {{StepKind::Escape, 0}, {StepKind::Close, 0}, {StepKind::None, 0}}},
  };
  for (const auto& [text, steps] : valid) {
    SCOPED_TRACE(testing::Message() << std::string(text, text + wcslen(text)));
    auto parsed = fw_walk::ParseSteps(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, steps);
    // Describing must give back the exact text, so a click on control 1 has to come out as ok and
    // not as click:1.
    EXPECT_EQ(fw_walk::DescribeSteps(*parsed), text);
  }
  // Step words are case-sensitive, a trailing plus leaves an empty step, and a number is required
  // after some words and refused after others. 1234567890 would fit a 32-bit int, so the accepted
  // range is narrower than the type.
  for (const wchar_t* bad :
       {L"", L"ok+", L"OK", L"check", L"check:", L"check:x", L"ok:1", L"select:-1", L"click:1234567890", L"wait"})
    EXPECT_FALSE(fw_walk::ParseSteps(bad)) << std::string(bad, bad + wcslen(bad));
}

TEST(WalkScript, AnswersSuccessiveWindowsOfACaptionInOrder) {
  fw_walk::WalkScript script;
  ASSERT_TRUE(script.Add(L"Update=select:1+ok"));
  ASSERT_TRUE(script.Add(L"Update=cancel"));
  ASSERT_TRUE(script.Add(L"a=b=escape"));  // the caption may hold '='
  EXPECT_FALSE(script.Add(L"no action"));
  EXPECT_FALSE(script.Add(L"Update=jump"));
  // The two Update entries are used in the order they were added, and the last one then repeats
  // for further windows. The refused Update=jump must leave no entry behind. A caption without an
  // entry is answered with ok.
  EXPECT_EQ(fw_walk::DescribeSteps(script.NextFor(L"Update")), L"select:1+ok");
  EXPECT_EQ(fw_walk::DescribeSteps(script.NextFor(L"Update")), L"cancel");
  EXPECT_EQ(fw_walk::DescribeSteps(script.NextFor(L"Update")), L"cancel");
  EXPECT_EQ(fw_walk::DescribeSteps(script.NextFor(L"a=b")), L"escape");
  EXPECT_EQ(fw_walk::DescribeSteps(script.NextFor(L"Anything else")), L"ok");
}

TEST(WalkScript, CaptionsBecomeSafeFileNames) {
  // A run of other characters becomes one underscore and disappears at either end: in the second
  // case the colon and blank give one underscore, the percent sign and blank another, and the
  // final dots none. Letters outside ASCII count as such characters too. If nothing remains, the
  // name is untitled.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Quorvel Firmware Tool", L"Quorvel_Firmware_Tool"},
      {L"Update: 50% done...", L"Update_50_done"},
      {L"..\\..\\x/y", L"x_y"},
      {L"", L"untitled"},
      {L"\u00c9tat \u2014 OK", L"tat_OK"},
      {L"***", L"untitled"},
  };
  for (const auto& [caption, expected] : cases) EXPECT_EQ(fw_walk::SanitiseForFileName(caption), expected);
  EXPECT_EQ(fw_walk::SanitiseForFileName(std::wstring(100, L'x')).size(), 60u);
}
