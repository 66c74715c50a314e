// Our RSA blocks against the platform's own decryption: a throw-away key pair made by
// CryptoAPI, its public half exported as the blob the program carries, the private half
// decrypting what we encrypted.
#include "service/RsaEncrypt.h"

#include <gtest/gtest.h>
#include <wincrypt.h>

#include "core/DebugLog.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

class TKeyPair {
 public:
  TKeyPair(DWORD bits, ALG_ID alg = AT_KEYEXCHANGE) {
    // The base provider makes keys of up to 1024 bits; the enhanced one the longer ones.
    EXPECT_TRUE(CryptAcquireContextW(&FProv, nullptr,
                                     bits <= 1024 ? MS_DEF_PROV_W : MS_ENHANCED_PROV_W,
                                     PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    EXPECT_TRUE(CryptGenKey(FProv, alg, bits << 16 | CRYPT_EXPORTABLE, &FKey)) << bits;
  }
  ~TKeyPair() {
    if (FKey) CryptDestroyKey(FKey);
    if (FProv) CryptReleaseContext(FProv, 0);
  }
  std::string PublicBlob() const {
    DWORD size = 0;
    EXPECT_TRUE(CryptExportKey(FKey, 0, PUBLICKEYBLOB, 0, nullptr, &size));
    std::string blob(size, '\0');
    EXPECT_TRUE(
        CryptExportKey(FKey, 0, PUBLICKEYBLOB, 0, reinterpret_cast<BYTE*>(&blob[0]), &size));
    blob.resize(size);
    return blob;
  }
  std::string Decrypt(const std::string& blocks, size_t blockSize) const {
    std::string plain;
    for (size_t at = 0; at < blocks.size(); at += blockSize) {
      std::string block = blocks.substr(at, blockSize);
      DWORD len = static_cast<DWORD>(block.size());
      EXPECT_TRUE(CryptDecrypt(FKey, 0, TRUE, 0, reinterpret_cast<BYTE*>(&block[0]), &len))
          << "block at " << at << ", error " << GetLastError();
      plain += block.substr(0, len);
    }
    return plain;
  }

 private:
  HCRYPTPROV FProv = 0;
  HCRYPTKEY FKey = 0;
};

std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 256);
  return s;
}

TEST(RsaEncrypt, CryptoApiDecryptsOurBlocks) {
  struct Case {
    DWORD Bits;
    size_t Sizes[5];
  } cases[] = {
      {1024, {1, 116, 117, 118, 2000}},
      {2048, {1, 245, 246, 491, 3000}},
  };
  for (const Case& c : cases) {
    TKeyPair pair(c.Bits);
    const std::string blob = pair.PublicBlob();
    ASSERT_EQ(blob.size(), 20 + c.Bits / 8);
    const size_t block = c.Bits / 8, chunk = block - 11;
    for (size_t n : c.Sizes) {
      const std::string plain = Bytes(n, static_cast<unsigned>(n));
      const std::string blocks = RSAEncryptStream(plain, blob);
      EXPECT_EQ(blocks.size(), (n + chunk - 1) / chunk * block) << c.Bits << " " << n;
      EXPECT_EQ(pair.Decrypt(blocks, block), plain) << c.Bits << " " << n;
    }
    // Fresh padding each time: the same text never gives the same blocks.
    const std::string plain = Bytes(50, 1);
    EXPECT_NE(RSAEncryptStream(plain, blob), RSAEncryptStream(plain, blob));
  }
}

TEST(RsaEncrypt, KeysThatDoNotEncryptGiveNothingAndALogLine) {
  test::TTempDir dir;
  SetDebugMode(true);
  SetDebugLogFile(dir.File(L"debug.log"));
  std::string bad = TKeyPair(1024).PublicBlob();
  bad[11] = '2';  // the magic of a private key
  EXPECT_EQ(RSAEncryptStream("abc", bad), "");
  EXPECT_EQ(RSAEncryptStream("abc", TKeyPair(1024, AT_SIGNATURE).PublicBlob()), "");
  EXPECT_EQ(RSAEncryptStream("abc", ""), "");
  SetDebugMode(false);
  SetDebugLogFile(L"");
  const std::string log = test::ReadFileBytes(dir.File(L"debug.log"));
  // The codes CryptImportKey and CryptEncrypt give for these keys.
  EXPECT_NE(log.find("  RSAEncryptStream CryptImportKey failed: 2148073477\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("  RSAEncryptStream CryptEncrypt failed: 2148073475\r\n"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace zel
