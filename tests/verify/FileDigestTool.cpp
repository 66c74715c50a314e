// Prints a file's member digests as a catalog records them: "<sha1> <sha256> pe|flat".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "install/verify/formats/FileHash.h"
#include "install/verify/formats/Sha.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream f(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  zel::TZipMemorySource src(bytes.data(), bytes.size());
  zel::TMemberDigests d = zel::MemberDigests(src);
  if (!d.Read) return 1;
  printf("%ls %ls %s\n", zel::HexUpper(d.Sha1).c_str(), zel::HexUpper(d.Sha256).c_str(),
         d.PeImage ? "pe" : "flat");
  return 0;
}
