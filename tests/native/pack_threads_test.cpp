#include "archive/pack_threads.h"

#include <gtest/gtest.h>

namespace {

TEST(PackThreads, OnlyAWholeNumberFromOneToTheCapNamesACount) {
  struct Case {
    const wchar_t* text;
    std::optional<unsigned> threads;
  };
  const Case cases[] = {
      {L"1", 1u},     {L"2", 2u},   {L" 8 ", 8u},  {L"064", 64u},      {L"64", 64u},
      {L"", {}},      {L"  ", {}},  {L"0", {}},    {L"65", {}},        {L"-1", {}},
      {L"+2", {}},    {L"2x", {}},  {L"1 2", {}},  {L"4294967297", {}}, {L"\x0662", {}},  // an Arabic-Indic two
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ParsePackThreads(c.text), c.threads) << '"' << testing::PrintToString(std::wstring(c.text)) << '"';
}

}  // namespace
