// Enciphers a protected resource of the program at build time.
//   zel-rescipher SECRET INPUT OUTPUT   encipher INPUT with the build's seven-character SECRET
//   zel-rescipher --pattern N OUTPUT    write N bytes of a fixed pattern (a test vector)
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "core/formats/Rc4Sha1.h"

namespace {

bool ReadAll(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteAll(const char* path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--pattern") {
    size_t n = std::stoul(argv[2]);
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return WriteAll(argv[3], data) ? 0 : 1;
  }
  if (argc != 4) {
    std::cerr << "usage: zel-rescipher SECRET INPUT OUTPUT | --pattern N OUTPUT\n";
    return 2;
  }
  std::string secret = argv[1];
  if (secret.size() != 7) {
    std::cerr << "zel-rescipher: the secret must have seven characters\n";
    return 2;
  }
  std::string data;
  if (!ReadAll(argv[2], data)) {
    std::cerr << "zel-rescipher: cannot read " << argv[2] << "\n";
    return 1;
  }
  if (!WriteAll(argv[3], zel::cipher::CipherResource(secret, data))) {
    std::cerr << "zel-rescipher: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
