#include "service/Digest.h"

#include <gtest/gtest.h>

#include "core/win/Error.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::wstring Md5Text(const std::string& s) { return MD5DigestToStr(MD5Buffer(s.data(), s.size())); }

TEST(Digest, Md5MatchesRfc1321Vectors) {
  struct Case {
    const char* input;
    const wchar_t* digest;
  } cases[] = {
      {"", L"D41D8CD98F00B204E9800998ECF8427E"},
      {"a", L"0CC175B9C0F1B6A831C399E269772661"},
      {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Text(c.input), c.digest) << c.input;
}

TEST(Digest, Sha1MatchesFips180Vectors) {
  EXPECT_EQ(Sha1HexUpper("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(Sha1HexUpper(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(Sha1HexUpper("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
}

TEST(Digest, Md5FileAgreesWithBufferAcrossPieceBoundaries) {
  test::TTempDir dir;
  // Empty, exactly one piece, several pieces with a partial last one.
  for (size_t size : {size_t(0), size_t(4096), size_t(3 * 4096 + 17), size_t(200000)}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    std::wstring path = dir.File(L"f" + std::to_wstring(size) + L".bin");
    test::WriteFileBytes(path, bytes);
    EXPECT_EQ(MD5DigestToStr(MD5File(path)), Md5Text(bytes)) << size;
  }
  EXPECT_EQ(MD5DigestToStr(MD5File(dir.File(L"f0.bin"))), L"D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Digest, Md5FileOfMissingFileRaisesOpenError) {
  test::TTempDir dir;
  try {
    MD5File(dir.File(L"missing.zip"));
    FAIL() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST(Digest, Md5StringFeedsOneByteOfUtf16PerCharacter) {
  // "ab" as UTF-16LE is 61 00 62 00; only the first two bytes (61 00) are fed.
  std::string fed("a\0", 2);
  EXPECT_EQ(MD5DigestToStr(MD5String(L"ab")), Md5Text(fed));
  // Three characters feed 61 00 62.
  EXPECT_EQ(MD5DigestToStr(MD5String(L"abc")), Md5Text(std::string("a\0b", 3)));
  EXPECT_EQ(MD5DigestToStr(MD5String(L"")), L"D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Digest, DigestTextIsUpperCaseSoLowerCaseHashesNeverMatch) {
  std::wstring text = Md5Text("abc");
  EXPECT_NE(text, L"900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace zel
