#include <gtest/gtest.h>

#include <sstream>

#include "core/Constants.h"
#include "core/Resources.h"
#include "core/StreamCipher.h"
#include "core/win/Crypt.h"
#include "core/win/Error.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

TEST(StreamCipher, RoundTripsAcrossChunkBoundaries) {
  const std::wstring pass = L"0123456789ABCDEF0123456789ABCDEF01234567";
  for (size_t n : {0, 1, 31, 32, 33, 64, 4099}) {
    std::string plain = Pattern(n);
    std::string enc = EncipherBytes(plain, pass);
    ASSERT_EQ(enc.size(), n);
    if (n >= 8) {
      EXPECT_NE(enc, plain) << n;
    }
    EXPECT_EQ(DecipherBytes(enc, pass), plain) << n;
  }
}

TEST(StreamCipher, KeyDependsOnFirstHalfOfPassPhraseBytesOnly) {
  // Only as many UTF-16LE bytes as characters are hashed: the second half never counts.
  std::string plain = Pattern(100);
  EXPECT_EQ(EncipherBytes(plain, L"ABCDEFGHIJ"), EncipherBytes(plain, L"ABCDEzzzzz"));
  EXPECT_NE(EncipherBytes(plain, L"ABCDEFGHIJ"), EncipherBytes(plain, L"ABCDzFGHIJ"));
}

TEST(StreamCipher, RewindsBothStreamsAndReplacesTarget) {
  const std::wstring pass = L"pass";
  std::string plain = Pattern(70);
  std::istringstream src(plain);
  src.seekg(50);  // a stream left part-read is taken from its start
  std::stringstream dst;
  StreamEncipher(src, dst, pass, kCipherProvFlags, kCipherProvType, kCipherAlg, kCipherHashAlg,
                 kCipherChunk);
  EXPECT_EQ(dst.str(), EncipherBytes(plain, pass));
  // A larger chunk gives the same stream: one keystream runs across chunks.
  std::istringstream src2(plain);
  std::stringstream dst2;
  StreamEncipher(src2, dst2, pass, kCipherProvFlags, kCipherProvType, kCipherAlg, kCipherHashAlg,
                 4096);
  EXPECT_EQ(dst2.str(), dst.str());
}

// The byte forms run without CryptoAPI; the stream forms ask the base provider itself.
TEST(StreamCipher, ByteFormsGiveTheProvidersBytes) {
  const std::wstring passes[] = {L"", L"x", L"J\u00F6rg \u0428 \u65E5\u672C",
                                 L"0123456789ABCDEF0123456789ABCDEF01234567"};
  for (const std::wstring& pass : passes) {
    for (size_t n : {size_t(0), size_t(1), size_t(33), size_t(1000)}) {
      const std::string plain = Pattern(n);
      std::istringstream src(plain);
      std::stringstream dst;
      StreamEncipher(src, dst, pass, kCipherProvFlags, kCipherProvType, kCipherAlg,
                     kCipherHashAlg, kCipherChunk);
      EXPECT_EQ(EncipherBytes(plain, pass), dst.str()) << pass.size() << " " << n;
      EXPECT_EQ(DecipherBytes(dst.str(), pass), plain) << pass.size() << " " << n;
    }
  }
}

TEST(StreamCipher, FailingProviderRaisesWithSystemCode) {
  std::istringstream src("abc");
  std::ostringstream dst;
  EXPECT_THROW(StreamDecipher(src, dst, L"x", kCipherProvFlags, 9999, kCipherAlg, kCipherHashAlg,
                              kCipherChunk),
               EOSError);
}

// The build enciphers resources natively; the Windows routine must agree byte for byte.
TEST(ProtectedResources, NativeBuildCipherMatchesWindowsRoutine) {
  std::string plain = test::ReadFileBytes(test::EnvPath(L"ZEL_VECTOR_PLAIN"));
  std::string native = test::ReadFileBytes(test::EnvPath(L"ZEL_VECTOR_ENC"));
  ASSERT_EQ(plain.size(), 5000u);
  EXPECT_EQ(EncipherBytes(plain, ResourcePassPhrase()), native);
}

TEST(ProtectedResources, EmbeddedConstantsDecipherToTheirSource) {
  std::string source = test::ReadFileBytes(test::EnvPath(L"ZEL_CONSTANTS_SOURCE"));
  EXPECT_EQ(LoadProtectedResource(nullptr, L"CONSTANTS"), source);
  TConstants s;
  LoadConstants(s);
  EXPECT_EQ(s.ScanAPIHost, L"http://127.0.0.1:8642");
  EXPECT_EQ(s.ScanAPIURI, L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]");
  EXPECT_EQ(s.AppSettingsKey, L"Software\\ZelmarineTests\\Core");
  EXPECT_EQ(s.DefaultPhSuppNumber, L"+1-555-0100");
  EXPECT_EQ(s.DTool2Name, L"Second Tool");
  EXPECT_EQ(s.DTool1Name, L"");  // a missing key leaves the field empty
  EXPECT_FALSE(LoadProtectedResource(nullptr, L"LANGUAGES").empty());
}

TEST(ProtectedResources, PublicKeyBlobImports) {
  auto blob = ReadRcData(nullptr, L"SYSINTAPI_PUB");
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(*blob, test::ReadFileBytes(test::EnvPath(L"ZEL_PUBLIC_BLOB")));
  ASSERT_EQ(blob->size(), 148u);
  TCryptProv prov = TCryptProv::VerifyContext();
  HCRYPTKEY key = 0;
  ASSERT_TRUE(
      CryptImportKey(prov.Get(), reinterpret_cast<const BYTE*>(blob->data()), 148, 0, 0, &key));
  DWORD bits = 0;
  DWORD len = sizeof(bits);
  EXPECT_TRUE(CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &len, 0));
  EXPECT_EQ(bits, 1024u);
  CryptDestroyKey(key);
}

TEST(ProtectedResources, MissingOrUnreadableConstantsStopWithMessage) {
  TConstants s;
  // kernel32 has no CONSTANTS resource.
  EXPECT_THROW(LoadConstants(s, GetModuleHandleW(L"kernel32.dll")), EProtectedResourceError);
  // Deciphered with another secret the text is noise without a settings key.
  std::string plain = LoadProtectedResource(nullptr, L"CONSTANTS");
  std::string wrong = DecipherBytes(EncipherBytes(plain, ResourcePassPhrase()), L"other");
  try {
    LoadConstantsText(s, wrong);
    FAIL() << "noise accepted as constants";
  } catch (const EProtectedResourceError& e) {
    EXPECT_NE(e.Message().find(L"install"), std::wstring::npos);
  }
}

TEST(ProtectedResources, ConstantsLoadWithAndWithoutByteOrderMark) {
  const std::string body = "[main]\r\nSETTINGS_KEY=Software\\A\r\nPROJ_URL = http://x/ \r\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : body) {
    utf16 += c;
    utf16 += '\0';
  }
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"ansi", body},
               {"utf8 bom", "\xEF\xBB\xBF" + body},
               {"utf16le bom", utf16},
               {"lf only", "[main]\nSETTINGS_KEY=Software\\A\nPROJ_URL=http://x/"}};
  for (const Case& c : cases) {
    TConstants s;
    // Through the cipher, as the program reads them.
    std::string enc = EncipherBytes(c.bytes, ResourcePassPhrase());
    LoadConstantsText(s, DecipherBytes(enc, ResourcePassPhrase()));
    EXPECT_EQ(s.AppSettingsKey, L"Software\\A") << c.name;
    EXPECT_EQ(s.ProjURL, L"http://x/") << c.name;
  }
}

}  // namespace
}  // namespace zel
