// GoogleTest's main with one change: a failed assertion is printed like GoogleTest's own
// printer does, but without its OutputDebugStringA call.
//
// Why: the first failure starts a helper thread in GoogleTest (for its per-thread data),
// and under Wine running on a 32-bit emulator, OutputDebugStringA in a process with a
// second thread kills the process. A failing test then took the whole binary down before
// its summary; with this main the run reports every result.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Forwards every event to GoogleTest's default printer except test part results.
class PrinterWithoutDebugOutput : public testing::TestEventListener {
 public:
  explicit PrinterWithoutDebugOutput(testing::TestEventListener* inner) : inner_(inner) {}

  void OnTestProgramStart(const testing::UnitTest& u) override { inner_->OnTestProgramStart(u); }
  void OnTestIterationStart(const testing::UnitTest& u, int i) override { inner_->OnTestIterationStart(u, i); }
  void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpStart(u); }
  void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpEnd(u); }
  void OnTestSuiteStart(const testing::TestSuite& s) override { inner_->OnTestSuiteStart(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
  // The default printer still writes the suite lines from the older "test case" events.
  void OnTestCaseStart(const testing::TestCase& c) override { inner_->OnTestCaseStart(c); }
  void OnTestCaseEnd(const testing::TestCase& c) override { inner_->OnTestCaseEnd(c); }
#endif
  void OnTestStart(const testing::TestInfo& t) override { inner_->OnTestStart(t); }
  void OnTestDisabled(const testing::TestInfo& t) override { inner_->OnTestDisabled(t); }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.type() == testing::TestPartResult::kSuccess) return;
    const char* file = result.file_name() ? result.file_name() : "unknown file";
    const char* kind = result.type() == testing::TestPartResult::kSkip ? "Skipped" : "Failure";
    if (result.line_number() >= 0)
      std::printf("%s:%d: %s\n%s\n", file, result.line_number(), kind, result.message());
    else
      std::printf("%s: %s\n%s\n", file, kind, result.message());
    std::fflush(stdout);
  }
  void OnTestEnd(const testing::TestInfo& t) override { inner_->OnTestEnd(t); }
  void OnTestSuiteEnd(const testing::TestSuite& s) override { inner_->OnTestSuiteEnd(s); }
  void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownStart(u); }
  void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownEnd(u); }
  void OnTestIterationEnd(const testing::UnitTest& u, int i) override { inner_->OnTestIterationEnd(u, i); }
  void OnTestProgramEnd(const testing::UnitTest& u) override { inner_->OnTestProgramEnd(u); }

 private:
  std::unique_ptr<testing::TestEventListener> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  if (testing::TestEventListener* printer = listeners.default_result_printer()) {
    listeners.Release(printer);
    listeners.Append(new PrinterWithoutDebugOutput(printer));
  }
  std::fflush(stdout);
  return RUN_ALL_TESTS();
}
