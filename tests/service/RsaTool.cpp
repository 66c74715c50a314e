// rsa_tool <public key blob> <plain file> <out file>: encrypts a file as the packet pipeline
// does, so that a test on the Linux side can decrypt it with OpenSSL.
#include <windows.h>

#include "service/RsaEncrypt.h"
#include "tests/support/TestSupport.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  try {
    const std::string key = zel::test::ReadFileBytes(argv[1]);
    const std::string plain = zel::test::ReadFileBytes(argv[2]);
    zel::test::WriteFileBytes(argv[3], zel::RSAEncryptStream(plain, key));
    return 0;
  } catch (...) {
    return 1;
  }
}
