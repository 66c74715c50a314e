// Exception texts as the user and the logs get them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/text/Convert.h"
#include "core/win/Error.h"

namespace zel {
namespace {

// What the exceptions carry is UTF-8; a Russian or Japanese Windows puts its own script there.
TEST(ExceptionText, ReadsUtf8OnceAndGivesAnOSErrorWithItsCode) {
  const std::wstring texts[] = {L"Не удалось открыть файл «драйвер.inf»", L"ファイルを開けません: ドライバー.inf",
                                L"entry data ends early"};
  for (const std::wstring& text : texts) {
    const std::runtime_error plain(WideToUtf8(text));
    EXPECT_EQ(ExceptionText(plain), text) << WideToUtf8(text);
  }
  const std::wstring os = ExceptionText(EOSError(L"CreateFileW", ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(os.rfind(L"CreateFileW failed: ", 0), 0u) << WideToUtf8(os);
  EXPECT_EQ(os.substr(os.size() - 4), L" (2)") << WideToUtf8(os);
}

}  // namespace
}  // namespace zel
