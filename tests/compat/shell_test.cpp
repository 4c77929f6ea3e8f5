// MessageBoxA and ShellExecuteW with and without the host's handlers, and GetModuleHandleW.
#include <gtest/gtest.h>
#include <shellapi.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test runs between two CompatReset calls, and ShellExecuteHandlerCarriesOutTheCall leaves
// its handler in place, so a later test relies on that reset, not on cleanup inside the test
// before it.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override { CompatReset(); }
  void TearDown() override { CompatReset(); }
};

// Without a handler, each box is printed to stderr with its caption and text, and the call returns
// the table's answer. That is IDOK for a box with only OK, and otherwise the declining choice such
// as IDCANCEL, IDNO or IDABORT. The MB_TASKMODAL rows show that a modality flag beside the buttons
// leaves the answer unchanged.
TEST_F(Shell, MessageBoxWithoutHandlerIsPrintedAndDeclined) {
  const struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_TASKMODAL, IDOK},  {MB_OKCANCEL, IDCANCEL},      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL, IDNO},        {MB_YESNO | MB_TASKMODAL, IDNO}, {MB_RETRYCANCEL, IDCANCEL},
      {MB_CANCELTRYCONTINUE, IDCANCEL},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // The type is streamed on failure so that the failing row can be told apart from the others.
    EXPECT_EQ(MessageBoxA(nullptr, "Line one\nLine two", "The caption", c.type), c.answer)
        << c.type;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("The caption"), std::string::npos);
    EXPECT_NE(printed.find("Line one\nLine two"), std::string::npos);
  }
}

TEST_F(Shell, MessageBoxWithUnknownButtonsFails) {
  SetLastError(0);
  // 7 lies just past MB_CANCELTRYCONTINUE, the highest button set in the table above, so the call
  // returns 0 and sets the style error instead of printing anything.
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 7), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MSGBOX_STYLE);
}

struct RecordedBox {
  std::string text, caption;
  UINT type = 0;
};

// Copies text and caption into std::string, so no record points into the caller's buffers, and
// answers IDYES to every box.
int RecordBox(void* context, const char* text, const char* caption, UINT type) {
  auto* boxes = static_cast<std::vector<RecordedBox>*>(context);
  boxes->push_back({text, caption, type});
  return IDYES;
}

TEST_F(Shell, MessageBoxHandlerAnswersTheBox) {
  std::vector<RecordedBox> boxes;
  CompatSetMessageBoxHandler(RecordBox, &boxes);
  EXPECT_EQ(MessageBoxA(nullptr, "Visit?", "Update", MB_YESNO | MB_TASKMODAL), IDYES);
  // Null text and caption reach the handler as "" and "Error", as the checks below require.
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDYES);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Visit?");
  EXPECT_EQ(boxes[0].caption, "Update");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_TASKMODAL);
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[1].caption, "Error");  // Windows' caption for a box without one

  // Once the handler is removed, the box goes back to stderr and the declining answer, and the
  // vector stays at 2, which shows the old handler is no longer called; stderr is captured only to
  // keep the test output quiet.
  CompatSetMessageBoxHandler(nullptr, nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Visit?", "Update", MB_YESNO), IDNO);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(Shell, ShellExecuteWithoutHandlerStartsNothing) {
  // A program that leaves a trace if anything runs it.
  TempFolder temp;
  const std::string trace = temp.path + "/ran";
  // The script touches the trace file, and the path sits in single quotes so that a temporary path
  // with spaces still works.
  const std::string program = temp.AddFile("program.sh", "#!/bin/sh\ntouch '" + trace + "'\n");
  // Made executable so that, if anything did run it, the trace would appear.
  chmod(program.c_str(), 0700);
  // Widening each byte to a wchar_t keeps the name intact only for an ASCII path.
  const std::wstring file(program.begin(), program.end());

  ::testing::internal::CaptureStderr();
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // A result above 32 is ShellExecute's success, so the call reports success and prints the
  // program's path, while the absent trace shows that nothing ran.
  EXPECT_GT(result, 32);
  EXPECT_NE(printed.find(program), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(trace));
}

struct RecordedOpen {
  std::wstring operation, file;
  bool parameters = true, directory = true;
  INT show = -1;
  int calls = 0;
};

INT_PTR RecordOpen(void* context, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                   LPCWSTR directory, INT show) {
  auto* open = static_cast<RecordedOpen*>(context);
  *open = {operation, file, parameters != nullptr, directory != nullptr, show, open->calls + 1};
  return 2;  // the file was not found
}

TEST_F(Shell, ShellExecuteHandlerCarriesOutTheCall) {
  RecordedOpen open;
  CompatSetShellExecuteHandler(RecordOpen, &open);
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", L"https://www.kelda.test/updates", nullptr, nullptr, SW_SHOWDEFAULT));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(open.calls, 1);
  EXPECT_EQ(open.operation, L"open");
  EXPECT_EQ(open.file, L"https://www.kelda.test/updates");
  EXPECT_FALSE(open.parameters);
  EXPECT_FALSE(open.directory);
  EXPECT_EQ(open.show, SW_SHOWDEFAULT);

  // A null file fails with ERROR_FILE_NOT_FOUND without reaching the handler, since calls stays at
  // 1.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, L"open", nullptr, nullptr, nullptr, SW_SHOWDEFAULT)),
            INT_PTR(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(open.calls, 1);
}

TEST_F(Shell, ModuleHandlesOfLoadedModulesOnly) {
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  // The library's own module is found by name, while a name that no loaded module has gives null
  // with ERROR_MOD_NOT_FOUND.
  EXPECT_NE(GetModuleHandleW(L"libkelda_win32.so"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(L"libnot_loaded_here.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
