// libFuzzer harness for the zip reader: load, list and extract into memory.
#include <cstddef>
#include <cstdint>

#include "install/formats/ZipReader.h"

namespace {

class TDiscardSink : public zel::TZipSink {
 public:
  void MakeFolder(const std::wstring&) override {}
  void BeginFile(const std::wstring&, uint64_t) override {}
  void Write(const void*, size_t size) override { FBytes += size; }
  void EndFile() override {}
  void AbandonFile() override {}
  uint64_t FBytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zel::TZipMemorySource source(data, size);
  zel::TZipReader reader;
  int calls = 0;
  reader.OnProgress = [&calls](int, int) { return ++calls < 100000; };
  try {
    reader.Load(source);
    (void)reader.TotalUnpackedSize();
    TDiscardSink sink;
    reader.ExtractAll(sink);
  } catch (const zel::EZipError&) {
  }
  return 0;
}
