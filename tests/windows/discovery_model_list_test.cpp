// The supported-model list through the real profile lookup.
#include <gtest/gtest.h>

#include "discovery/model_list.h"
#include "discovery_fixture.h"
#include "test_paths.h"

namespace fw {
namespace {

class ModelListTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDevices(); }
  void TearDown() override { ClearDevices(); }
};

TEST_F(ModelListTest, PackageListInItemOrder) {
  const std::wstring path = test::SampleDataFolder() + L"\\Additional.ini";
  LoadModelList(path);
  ASSERT_EQ(test::Models(),
            (std::vector<std::wstring>{L"Quorvel KX-310", L"Quorvel KX-410D", L"Quorvel LX-310", L"Quorvel LX-410D"}));
  for (const DEVICEINFO& d : g_arrDevices.GetAll()) {
    EXPECT_EQ(d.strCompany, L"Quorvel Inc.");
    EXPECT_EQ(d.strKind, L"storage");
    EXPECT_EQ(d.bStorageMode, 1);
    EXPECT_TRUE(d.strDriverPath.empty() && d.strDrive.empty() && d.strFwVersion.empty());
  }
  // Without clearing, a second pass appends the list again.
  LoadModelList(path);
  EXPECT_EQ(g_arrDevices.GetSize(), 8);
  EXPECT_EQ(g_arrDevices.GetAt(4).strModel, L"Quorvel KX-310");
}

TEST_F(ModelListTest, NoPathOrNoFileGivesNothing) {
  test::ScratchFolder folder(L"fw_model_list_none");
  for (const std::wstring& path : {std::wstring(), folder.Sub(L"Additional.ini")}) {
    LoadModelList(path);
    EXPECT_EQ(g_arrDevices.GetSize(), 0);
  }
}

TEST_F(ModelListTest, ItemValueRules) {
  test::ScratchFolder folder(L"fw_model_list_items");
  const std::wstring path = folder.Sub(L"Additional.ini");
  test::WriteBytes(path,
                   "[attribute]\r\nitem0=Other Inc., Not A Scanner\r\n"
                   "[scanner]\r\n"
                   "item0=Quorvel Inc.,\r\n"                   // nothing after the comma: empty model
                   "item1=  Quorvel Inc. ,\t KX-310 , x \r\n"  // split at the first comma only
                   "item2=Quorvel KX-310\r\n"                  // no comma: the whole text is the model
                   "item3=,\r\n"                               // only a comma: both empty, still an entry
                   "item4=Quorvel KX-310\r\n"                  // listed twice: two entries
                   "item6=Quorvel LX-310\r\n");                // after the gap at item5: never read
  LoadModelList(path);
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  ASSERT_EQ(devices.size(), 5u);
  const std::pair<const wchar_t*, const wchar_t*> expected[] = {{L"Quorvel Inc.", L""},
                                                                {L"Quorvel Inc.", L"KX-310 , x"},
                                                                {L"", L"Quorvel KX-310"},
                                                                {L"", L""},
                                                                {L"", L"Quorvel KX-310"}};
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].strCompany, expected[i].first) << i;
    EXPECT_EQ(devices[i].strModel, expected[i].second) << i;
    EXPECT_EQ(devices[i].bStorageMode, 1) << i;
  }
}

// The value is read into 260 characters: a longer one arrives cut, and still makes an entry.
TEST_F(ModelListTest, LongValueIsCutToTheBuffer) {
  test::ScratchFolder folder(L"fw_model_list_long");
  const std::wstring path = folder.Sub(L"Additional.ini");
  test::WriteBytes(path, "[scanner]\r\nitem0=Quorvel Inc.," + std::string(400, 'K') + "\r\n");
  LoadModelList(path);
  ASSERT_EQ(g_arrDevices.GetSize(), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strModel, std::wstring(259 - 13, L'K'));
}

// The [attribute] UpdateMode the guided run's "no scanner" message and the report read.
TEST_F(ModelListTest, UpdateModeFromTheAttributeSection) {
  test::ScratchFolder folder(L"fw_model_list_mode");
  const std::wstring path = folder.Sub(L"Additional.ini");
  EXPECT_EQ(ReadUpdateMode(L""), 0);   // the service windows have no list
  EXPECT_EQ(ReadUpdateMode(path), 0);  // no file
  test::WriteBytes(path, "[scanner]\r\nUpdateMode=1\r\n[attribute]\r\nitem0=x\r\n");
  EXPECT_EQ(ReadUpdateMode(path), 0);  // the key in another section counts for nothing
  test::WriteBytes(path, "[attribute]\r\nUpdateMode = 1\r\n");
  EXPECT_EQ(ReadUpdateMode(path), 1);
  test::WriteBytes(path, "[attribute]\r\nUpdateMode=2\r\n");
  EXPECT_EQ(ReadUpdateMode(path), 2);
}

}  // namespace
}  // namespace fw
