// Known-answer checks of the native cipher pieces; agreement with the Windows routine itself
// is proven by the Windows tests of the core.
#include <cstdio>
#include <string>

#include "core/formats/Rc4Sha1.h"

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

std::string Sha1Hex(const std::string& s) {
  auto d = zel::cipher::Sha1(s);
  return zel::cipher::HexUpper(d.data(), d.size());
}

}  // namespace

int main() {
  Expect(Sha1Hex("abc") == "A9993E364706816ABA3E25717850C26C9CD0D89D", "sha1 abc");
  Expect(Sha1Hex("") == "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", "sha1 empty");
  Expect(Sha1Hex(std::string(1000000, 'a')) == "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
         "sha1 million a");
  Expect(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") ==
             "84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
         "sha1 two blocks");
  // RC4 test vectors of RFC 6229 (key 0x0102030405, first 16 bytes of keystream).
  const uint8_t key[] = {1, 2, 3, 4, 5};
  zel::cipher::TRc4 rc4(key, sizeof(key));
  std::string zeros(16, '\0');
  rc4.Apply(zeros);
  Expect(zel::cipher::HexUpper(reinterpret_cast<const uint8_t*>(zeros.data()), 16) ==
             "B2396305F03DC027CCC3524A0A1118A8",
         "rc4 rfc6229 40-bit key");
  // Enciphering twice gives the input back.
  std::string text = "[main]\r\nAPI_HOST=x\r\n";
  Expect(zel::cipher::CipherResource("abcdefg", zel::cipher::CipherResource("abcdefg", text)) == text,
         "round trip");
  return failures == 0 ? 0 : 1;
}
