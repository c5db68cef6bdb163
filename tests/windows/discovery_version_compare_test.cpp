// The version comparison's number reading against the Windows C library's own _wtof.
#include <gtest/gtest.h>

#include <cstdlib>

#include "discovery/version_compare.h"

namespace fw {
namespace {

TEST(VersionNumbers, ReadAsTheCLibraryReadsThem) {
  const wchar_t* texts[] = {L"0.40", L"1.10",  L"1.9", L"",   L"abc", L"  0.41 beta", L"-0.5", L"+2",         L"1e2",
                            L"1e",   L"1.2.3", L".5",  L"5.", L"\t7", L"0x1A",        L"1,5",  L"00012.5000", L"V2.0"};
  for (const wchar_t* text : texts) {
    EXPECT_EQ(static_cast<float>(LeadingDecimal(text)), static_cast<float>(_wtof(text))) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace fw
