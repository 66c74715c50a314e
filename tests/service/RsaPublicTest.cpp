/*
 * Checks the public RSA operation, PKCS #1 block encryption and the reading of public key blobs
 * against values computed outside the code. Test keys are kept as big-endian hex and turned into
 * 20-byte-header blobs by Blob. Each test parses them through Key before use. Power inputs and
 * results are reversed after FromHex into little-endian order. TCountingSource stands in for the
 * random padding source: it gives a fixed byte sequence and counts its calls, so encrypted output
 * is reproducible and the number of requests per stream can be checked.
 */
#include "service/formats/RsaPublic.h"

#include <gtest/gtest.h>

#include <functional>

namespace zel {
namespace {

// Keys made by OpenSSL; every expected value below was computed by Python's pow(m, e, n).
// 1024 bits, e = 65537.
const char kNA[] =
    "c32ee578f6f4dd2058732256015aa4d8214d0cecb8d29022b7389f94323fe5431a1433de652cf00a"
    "68b07e3ea85be4885b250bb013cfc4dadeea18ce2e69a7f4e978aa9bffd351b6e208f008b42f7415"
    "8768755e7fd4c53f0fba956d6589185fa1308fdd9349a7dd865fa2834bbe5086de3fe02559f51a8b"
    "b12fb11d5d6efb39";
// 2048 bits, e = 65537.
const char kNB[] =
    "ca4544f7164b75ab5310118d764ae0bfac6b38433e99b784fce024d321463216e92822223598603c"
    "2e34d52bc18c805652020c40f9148530875ca0d92dfe6630afaaaf433520b826443c988f4c396f0d"
    "4db9f05585eaf8c49fd884fd04eb037fa93e32f73e73f64778e4d57136f3a96f60462d98a7f25865"
    "07b72abf7227f6da40f5d503b5cff961cc44df70ab0b7ec75e763c3a5f19170d9e8c2001d1291272"
    "9990f1f7e2834a13932e336f901a576c36cf6af075525560f5351824510ba0dc33b3ab8f47fcbf87"
    "77c4f24e5c5f4efa08430eddc753e65b75f0a5db37876a1266844ffb93d50944f0686d2e0b0f768d"
    "93959862a65fc7bab687b4424b1dc05f";
// 1032 bits, e = 3.
const char kNC[] =
    "b4ce66c47910fcdca7d2685549ce21887b83f0903497e35ea50c600c32b1df213a08c6f44f658d56"
    "b8fc085892fae9a20bf36db94b8aac5253dc5b30361c661abc0d97894800517b3290741cba907bb5"
    "614a38d597405fd395a6b3cd90e7cb3766e57e930ff19e75188f112303ceb039c23a3016b1806fc9"
    "ccea5c1964a31d7aaf";

// The padding sources below give (i % 50) * 5 for i = 0, 1, 2, ...: a zero every 50 bytes,
// which the padding must skip. Python built each 00 02 PS 00 M block from the same sequence.
// Two blocks of the 1024-bit key for bytes (i * 13 + 1) & 0xFF, i < 118: 117 bytes, then one.
const char kPkcsA[] =
    "d1fdca28c3cd611164208a2e9e607ce784c9f2756d5cd59cab4e03479f39c64ec63d853ea37d7567"
    "53e792d88bdb7b791d3d20cb00aad337e56c5d5751abf5ce7fd59789bc0b2c6c59498d1a412017cd"
    "1b3a49d61b89967fd5f200053203c49c99cfe2bc4f4805ec4748a0f43e79717763c9595cf7f25c13"
    "5c05a4283223b18cd057043043bf20f84d11e5e8ed27d4bddcec4246a93ee1bc8bdcce7f00dee2b6"
    "3bcc95883a9b67ae0dc300ece6bece7881adc08a1aa9b7582af85dfa625668c2c8a67fede155f6e3"
    "98f3dce6541c36d09546525cec0ca6751ed09a9def0f4c8fddcc6e04a15dfaaee22e1e62132dde52"
    "803fee39ed91e98934bc36466b1b3294";
// One block of the 1032-bit key for the same 118 bytes (its chunk is 118).
const char kPkcsC[] =
    "66cf5c25883636eceafb90bb0afb85a998a837b4333419ffa02aa144bed47a3b6f836d1f5426bd95"
    "6af1b8eccb7f626cc355413544f31f659269512ab07691b17b82977e841b7aa5105b544dcb8d1db3"
    "831047479b8f297f01027d9c44e1580aa705c76cb7c1167ba6174a881fe7840d32bcb7332021b9c3"
    "bb4498b9fc0e2e90b1";

// Turns each pair of hex digits into one byte in the written order, so "0a1b" gives 0x0a then
// 0x1b. The loop stops when either character of a pair is the terminator, so a trailing odd digit
// is dropped.
std::string FromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] != 0 && p[1] != 0; p += 2)
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return out;
}

// Swaps between the big-endian hex and the little-endian layout of blob moduli and RsaPublicOp
// values; the argument is taken by value and a reversed copy is returned.
std::string Reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

// Stores v least significant byte first at s[at..at+3]; s must already hold at least at + 4 bytes,
// as the writes go through operator[]. Example: 0xA400 at offset 4 gives 00 A4 00 00.
void PutLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// One test key: the modulus hex plus the bit length and public exponent that Blob writes into the
// header.
struct TTestKey {
  const char* N;  // big-endian hex, as OpenSSL prints it
  uint32_t Bits;
  uint32_t Exponent;
};
const TTestKey kA{kNA, 1024, 65537};
const TTestKey kB{kNB, 2048, 65537};
const TTestKey kC{kNC, 1032, 3};

// A PUBLICKEYBLOB laid out by hand from the header's documented fields.
std::string Blob(const TTestKey& k) {
  // The header starts as 20 zero bytes so that bytes 2 and 3, the reserved word, stay 0; the
  // parser rejects a blob where they are set.
  std::string b(20, '\0');
  b[0] = 6;  // PUBLICKEYBLOB
  b[1] = 2;
  PutLE32(b, 4, 0xA400);  // CALG_RSA_KEYX
  // Magic of a public key at bytes 8..11; a private blob would carry RSA2 there, which the parser
  // refuses.
  b.replace(8, 4, "RSA1");
  // Bit length at offset 12 and exponent at 16; the parser requires the modulus after the header
  // to be exactly Bits / 8 bytes.
  PutLE32(b, 12, k.Bits);
  PutLE32(b, 16, k.Exponent);
  // The modulus follows least significant byte first, so the hex is reversed after decoding.
  return b + Reversed(FromHex(k.N));
}

// EXPECT rather than ASSERT: a rejected blob is reported, and the key comes back as it was
// constructed, so the calling test still runs its own checks.
TRsaPublicKey Key(const TTestKey& k) {
  TRsaPublicKey key;
  EXPECT_TRUE(ParsePublicKeyBlob(Blob(k), key));
  return key;
}

// Counts the bytes and calls a padding source gives; fails from call FailFrom on.
struct TCountingSource {
  // Position in the fill sequence. It carries over between calls, so a second call continues where
  // the first stopped instead of restarting at zero.
  size_t Next = 0;
  int Calls = 0;
  // Calls is raised before the check, so FailFrom = 1 fails the very first call, while the default
  // 1000 is not reached by these tests.
  int FailFrom = 1000;
  bool Fill(uint8_t* data, size_t size) {
    if (++Calls >= FailFrom) return false;
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>((Next++ % 50) * 5);
    return true;
  }
  // The lambda captures this, so the source object must outlive every call made through the
  // returned function.
  TRandomFill Fn() {
    return [this](uint8_t* d, size_t n) { return Fill(d, n); };
  }
};

// Deterministic plaintext of n bytes: byte i is (i * 13 + 1) & 0xFF, so i = 0 gives 1, i = 1 gives
// 14, and i = 20 gives 261 & 0xFF = 5.
std::string SourceBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + 1) & 0xFF);
  return s;
}

TEST(RsaPublic, PowerMatchesValuesComputedOutside) {
  struct Case {
    const TTestKey* Key;
    const char* M;
    const char* C;
  } cases[] = {
      // n - 2: the largest value that is not its own result.
      {&kA,
       "c32ee578f6f4dd2058732256015aa4d8214d0cecb8d29022b7389f94323fe5431a1433de652cf00a"
       "68b07e3ea85be4885b250bb013cfc4dadeea18ce2e69a7f4e978aa9bffd351b6e208f008b42f7415"
       "8768755e7fd4c53f0fba956d6589185fa1308fdd9349a7dd865fa2834bbe5086de3fe02559f51a8b"
       "b12fb11d5d6efb37",
       "42a93e4b903ecd56689bc1effb4e41329d6861371f5a166ef5b886db1eeb73ea0dcb86afe728c30a"
       "87dd8d8b1e640ad510f68c501909dfa790fde77f4baeda899c3193370724513dabfa8fb27be2df56"
       "e188c32b542b8bad43f486437ce9dbab36ba8d416a5681f03e9473b4f9128f33272dc5fdfe0e6b79"
       "73ae025be7cfa146"},
      {&kA,
       "0a5527389d3c7dec00a61f933d6c51e370eb9a0a96263ae6c5e818fac0433cbd7dabe929c4a334bf"
       "c6cd75e9bb049a79d7a7a3cc8c3d5f169293de8fc88b28756bad6be28e7aa6e99f19950499dd251d"
       "e512148239292d22e255accb1a466884f3f49249dc28ff90a5aec7978306d03bf38b2ffc80a4df5a"
       "51c9bc701e7ea419",
       "5f847aa4a3fa30de86602d24b8c49ea947841a8dd80f6109f36720c8fb509e1e0fcaff99cf1e7f61"
       "2a26e9090f856f1394d8b467445f61335dafb65a9b87a9dd26d848c4b539bb868a1533a9d7dfbb87"
       "430a12e72ca883334e75d8acd92bd15251e1c113b4d7fe4959a5233193b3cad43b6d95c5e3641470"
       "9ab9104b88da3beb"},
      {&kB,
       "700e341f99a46df0dde3a361c0099ebacd73de0081a0ba056ce9da661dcf884cde0279e17f9ac098"
       "8df05f2595f19a51e41686cd66160227173714726c1672297608d9425d111a9d5e6c9992b5fb12e0"
       "d9090b89065550964f1a8a1d93d20470b766ff10b437bdb5a51149bbe060a72424114258751b4c83"
       "49a047dc4ac87fc089be9c1c8eb5140f16f4488157241955b91dddd91389b372a341738c837a7935"
       "bef7e268ffe976ab60581ccace1d62e05b4c8012ede7bd0cffb88309fadb890859001ac9406329bc"
       "65b00a2d35d148805071950eadec6f117d836e77af67d461e4163207d094499602f0ee99731c9452"
       "1919e93ad11745ad498893101c593af5",
       "8986975fc5b0187f1d71c893cde3d9bf6d8692be57fffe5270493949281cbd0f3d09362587f1835b"
       "297636d71e30efe3247af5887222adad5068dd7eb0f173a447d501af18841d2af85e2e9e8ed7ea63"
       "30db41e953f392f6b3108b2beb25d618d844e59bcb8ecb225e005132e6f997f92b50ca57ed04d960"
       "e2e61adc6027639c0e351c6288e2e33c3e400cf7bfe9ca6f3cce7d3ef526dd154e5072d694e99a12"
       "9e27142a38ca5af2ca24250268c2c4578dbfd0c35fb7f5008c768cb6f1b40aec240a8157dcb04f3e"
       "b66e5972eefe6a47a9d76c388a90a4e4fd74aa61e43d949aef98f2b460505960d593fb215a59ea04"
       "520f9576d53c2257a8a9c3a13d7cb073"},
      {&kC,
       "3d2475263c785490146dedc86a9f4fb02bb7a1774f1a42721eaba4c70ee306f0c485f184e0b464c5"
       "54f675299b0c83e786d1711cbd2106119ec40d31b5397a762393550840067f0cfcce1fd3d9849acf"
       "b58350a73f7aac319ffb759e0fed1d9d1690624fe36b82e6c9d82fb0f1423674a6864fa3f3eab06e"
       "9b65ed0de47db4304d",
       "805b8b0de6ce775316b71f24592615dcb91d99197850a8a20bf87a4c26f183791f990dc8fa9d7a6a"
       "ef8ca35bc1969f67b2c5387a9d863c72b31bf13db23e0d81f91e90bb1a200f1de58355719040db95"
       "20ae1161318762c9d67b56ad7703886ba78e392386c5225b9818423aef99ca026b527560a5ed1a00"
       "0c509c751f46ebfd26"},
  };
  for (const Case& c : cases) {
    const TRsaPublicKey key = Key(*c.Key);
    // Each key is parsed from its own blob, so this also checks that the parsed modulus and
    // exponent are what drive the operation.
    EXPECT_EQ(RsaPublicOp(key, Reversed(FromHex(c.M))), Reversed(FromHex(c.C))) << c.Key->Bits;
  }
  // Values that are no RSA input: the modulus itself, above it, of another length.
  const TRsaPublicKey a = Key(kA);
  // An empty result marks a rejected input; m equal to n lies outside the range 0..n-1.
  EXPECT_EQ(RsaPublicOp(a, a.Modulus), "");
  std::string above = a.Modulus;
  // above[0] is the least significant byte. The hex of kNA ends in 39, so adding one gives n + 1
  // with no carry.
  above[0] = static_cast<char>(static_cast<uint8_t>(above[0]) + 1);
  EXPECT_EQ(RsaPublicOp(a, above), "");
  // For a 1024-bit key the input must be exactly 128 bytes; 127 and 129 bytes are rejected
  // whatever their value.
  EXPECT_EQ(RsaPublicOp(a, std::string(127, '\x01')), "");
  EXPECT_EQ(RsaPublicOp(a, std::string(129, '\x01')), "");
}

TEST(RsaPublic, Pkcs1BlocksMatchValuesComputedOutside) {
  struct Case {
    const TTestKey* Key;
    const char* Expected;
  } cases[] = {{&kA, kPkcsA}, {&kC, kPkcsC}};
  for (const Case& c : cases) {
    TCountingSource random;
    std::string dest;
    // A fresh source per case starts the padding sequence at zero, as the expected blocks assume.
    // The 1032-bit key is 129 bytes, so its chunk is 129 - 11 = 118.
    ASSERT_TRUE(RsaEncryptPkcs1(Key(*c.Key), SourceBytes(118), random.Fn(), dest));
    // The output is compared byte for byte with the hex as written, with no reversal, unlike the
    // power values.
    EXPECT_EQ(dest, FromHex(c.Expected)) << c.Key->Bits;
    // Both blocks of the 1024-bit case take their padding from that single call.
    EXPECT_EQ(random.Calls, 1);
  }
}

TEST(RsaPublic, BlockCountsAndThePaddingSource) {
  // Chunks of block size - 11: 117 bytes for 1024 bits, 245 for 2048.
  struct Case {
    const TTestKey* Key;
    size_t In;
    size_t Out;
  } cases[] = {{&kA, 0, 0},           {&kA, 1, 128},   {&kA, 117, 128}, {&kA, 118, 256},
               {&kA, 7000, 60 * 128}, {&kB, 245, 256}, {&kB, 246, 512}};
  // Output size is the block count times the block size. For example, 7000 bytes in 117-byte
  // chunks need ceil(7000 / 117) = 60 blocks of 128, and 246 bytes in 245-byte chunks need 2
  // blocks of 256.
  for (const Case& c : cases) {
    TCountingSource random;
    std::string dest;
    EXPECT_TRUE(RsaEncryptPkcs1(Key(*c.Key), SourceBytes(c.In), random.Fn(), dest));
    EXPECT_EQ(dest.size(), c.Out) << c.Key->Bits << " " << c.In;
    // Empty input yields no blocks and never asks the source.
    EXPECT_EQ(random.Calls, c.In == 0 ? 0 : 1) << "one call for the whole stream";
  }
  // A failing source ends the stream where it stands.
  TCountingSource failing;
  failing.FailFrom = 1;
  std::string dest = "kept";
  // The first call fails before any block is made, so false is returned and dest keeps its earlier
  // content rather than being cleared.
  EXPECT_FALSE(RsaEncryptPkcs1(Key(kA), SourceBytes(300), failing.Fn(), dest));
  EXPECT_EQ(dest, "kept");
  // A source of zeros has nothing to pad with.
  std::string none;
  EXPECT_FALSE(RsaEncryptPkcs1(
      Key(kA), "x", [](uint8_t* d, size_t n) { return std::fill(d, d + n, 0), true; }, none));
  EXPECT_EQ(none, "");
}

TEST(RsaPublic, ZerosBeyondTheMarginAskTheSourceAgain) {
  // 234 bytes need 16 padding bytes; the first call gives 8 usable ones and zeros, so the
  // second block asks again: when that fails, the first block stays.
  int calls = 0;
  // calls is captured by reference and reset before each pass, so the check against 2 sees only
  // that pass's calls.
  auto source = [&](uint8_t* d, size_t n, bool secondFails) {
    if (++calls == 2 && secondFails) return false;
    // The first call yields 0x5A only at positions 0..7, and every later call yields 0x5A
    // throughout. With 117-byte chunks each 128-byte block needs 128 - 3 - 117 = 8 padding bytes.
    for (size_t i = 0; i < n; ++i) d[i] = calls == 1 && i >= 8 ? 0 : static_cast<uint8_t>(0x5A);
    return true;
  };
  for (bool secondFails : {false, true}) {
    calls = 0;
    std::string dest;
    const bool ok = RsaEncryptPkcs1(
        Key(kA), SourceBytes(234), [&](uint8_t* d, size_t n) { return source(d, n, secondFails); },
        dest);
    EXPECT_EQ(ok, !secondFails);
    EXPECT_EQ(calls, 2);
    // When the second call fails, the first 128-byte block is already in dest and stays there
    // alongside the false result.
    EXPECT_EQ(dest.size(), secondFails ? 128u : 256u);
  }
}

TEST(RsaPublicBlob, ReadsOnlyWellFormedRsaPublicKeys) {
  // Every case starts from this accepted 1024-bit blob and changes one field or its length.
  const std::string good = Blob(kA);
  struct Case {
    const char* What;
    std::function<void(std::string&)> Change;
    bool Accepted;
  } cases[] = {
      {"as exported", [](std::string&) {}, true},
      {"signature key", [](std::string& b) { PutLE32(b, 4, 0x2400); }, true},
      {"empty", [](std::string& b) { b.clear(); }, false},
      {"header only, short", [](std::string& b) { b.resize(19); }, false},
      {"modulus one byte short", [](std::string& b) { b.pop_back(); }, false},
      {"one byte more", [](std::string& b) { b += '\0'; }, false},
      {"private key blob type", [](std::string& b) { b[0] = 7; }, false},
      {"version 1", [](std::string& b) { b[1] = 1; }, false},
      {"reserved word set", [](std::string& b) { b[2] = 1; }, false},
      {"algorithm 0", [](std::string& b) { PutLE32(b, 4, 0); }, false},
      {"session key algorithm", [](std::string& b) { PutLE32(b, 4, 0x6801); }, false},
      {"private magic RSA2", [](std::string& b) { b[11] = '2'; }, false},
      {"bit length says 2048", [](std::string& b) { PutLE32(b, 12, 2048); }, false},
      {"bit length says 1016", [](std::string& b) { PutLE32(b, 12, 1016); }, false},
      {"bit length not whole bytes", [](std::string& b) { PutLE32(b, 12, 1020); }, false},
      {"bit length 0", [](std::string& b) { PutLE32(b, 12, 0); }, false},
      {"bit length huge", [](std::string& b) { PutLE32(b, 12, 0xFFFFFFF8u); }, false},
      {"top modulus byte zero", [](std::string& b) { b.back() = 0; }, false},
      {"even modulus", [](std::string& b) { b[20] = static_cast<char>(b[20] & 0xFE); }, false},
      {"exponent 1", [](std::string& b) { PutLE32(b, 16, 1); }, false},
      {"exponent even", [](std::string& b) { PutLE32(b, 16, 65536); }, false},
  };
  for (const Case& c : cases) {
    std::string blob = good;
    c.Change(blob);
    TRsaPublicKey key;
    // Sentinel exponent: after a rejection it must still be 7, showing that a refused blob leaves
    // the exponent untouched.
    key.Exponent = 7;
    EXPECT_EQ(ParsePublicKeyBlob(blob, key), c.Accepted) << c.What;
    if (c.Accepted) {
      EXPECT_EQ(key.Exponent, 65537u) << c.What;
      // The stored modulus keeps the blob's little-endian order.
      EXPECT_EQ(key.Modulus, Reversed(FromHex(kNA))) << c.What;
    } else {
      EXPECT_EQ(key.Exponent, 7u) << c.What << ": left as it was";
    }
  }
  // Key sizes at and beyond the limits, each with a blob of the stated size.
  for (uint32_t bits : {376u, 384u, 16384u, 16392u}) {
    // Header of the good blob with only the bit length changed; the exponent 65537 and the other
    // fields stay valid.
    std::string blob = good.substr(0, 20);
    PutLE32(blob, 12, bits);
    // Filled with 0x81 so the lowest byte is odd and the top byte nonzero, and only the size can
    // cause a rejection. The accepted range is 384..16384 bits inclusive, so 376 and 16392 fail.
    blob += std::string(bits / 8, '\x81');
    TRsaPublicKey key;
    EXPECT_EQ(ParsePublicKeyBlob(blob, key), bits >= 384 && bits <= 16384) << bits;
  }
}

}  // namespace
}  // namespace zel
