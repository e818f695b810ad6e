#include "native_path.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

struct TopCase {
  const wchar_t* top;     // as GetCurrentDirectoryW or a caller gives it
  const wchar_t* native;  // native_top()
  const wchar_t* below;   // native_join() of it with "src"
};

class NativePaths : public testing::TestWithParam<TopCase> {};

TEST_P(NativePaths, TopAndJoin) {
  const TopCase& row = GetParam();
  const std::wstring top = native_top(row.top);
  EXPECT_EQ(top, row.native);
  EXPECT_EQ(native_join(top, L"src"), row.below);
  // The directory itself, with no name below it.
  EXPECT_EQ(native_join(top, L""), row.native);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NativePaths,
    testing::Values(
        TopCase{L"C:\\work", L"\\??\\C:\\work", L"\\??\\C:\\work\\src"},
        TopCase{L"C:\\work\\", L"\\??\\C:\\work", L"\\??\\C:\\work\\src"},
        TopCase{L"C:\\", L"\\??\\C:\\", L"\\??\\C:\\src"}, TopCase{L"D:\\", L"\\??\\D:\\", L"\\??\\D:\\src"},
        TopCase{L"\\\\host\\share", L"\\??\\UNC\\host\\share", L"\\??\\UNC\\host\\share\\src"},
        TopCase{L"\\\\host\\share\\", L"\\??\\UNC\\host\\share\\", L"\\??\\UNC\\host\\share\\src"},
        TopCase{L"\\\\host\\share\\dir\\", L"\\??\\UNC\\host\\share\\dir",
                L"\\??\\UNC\\host\\share\\dir\\src"},
        TopCase{L"\\\\?\\C:\\long\\", L"\\??\\C:\\long", L"\\??\\C:\\long\\src"},
        TopCase{L"\\\\?\\C:\\", L"\\??\\C:\\", L"\\??\\C:\\src"},
        TopCase{L"\\\\?\\UNC\\host\\share\\", L"\\??\\UNC\\host\\share\\", L"\\??\\UNC\\host\\share\\src"}));

}  // namespace
}  // namespace kav
