#pragma once
// The road of every message to the driver service: UTF-8, zlib, RSA, Base64, URL encoding,
// "data=" form post. In debug mode each stage is dumped to a file in the temporary folder.
#include <cstdint>
#include <string>

#include "core/Settings.h"
#include "core/SysVars.h"
#include "service/HttpProxy.h"
#include "service/formats/ApiUrl.h"

namespace zel {

// Outcome of one post. The caller sets ErrCode and HttpCode to 0 before the first post.
struct TErrInfo {
  int32_t ErrCode = 0;  // 0 or less: went through; else 60000 + HTTP status (60000: none)
  std::wstring ErrMsg;  // "Network error - " + the HTTP client's failure code
  uint32_t HttpCode = 0;
  // The service answered, but with something unusable (a limit broken, a gzip body that does
  // not decode): not retried, unlike a service that cannot be reached.
  bool ServiceFault = false;
  std::wstring Detail;  // the HTTP client's own text for the failure
};

// The scan's ErrCode for an answer that broke the protocol (transport limits, numbers that do
// not fit): the service's fault, told apart from 9 (unreachable).
constexpr int32_t kErrCodeServiceFault = 10;

// What a post needs besides the message.
struct TPacketEnv {
  std::string ServiceKey;  // PUBLICKEYBLOB; ServiceKeyFromResource() in the program
  std::wstring TmpDir;     // where the debug dumps go
  THTTPProxy Proxy{};      // ProxyFromSettings(settings) of the caller; none: direct
};

// The service key of this program's resources and its private temporary folder.
TPacketEnv PacketEnvFrom(const TSysVars& vars);
// The address inputs of the running program: the service addresses of the constants, the
// installation's identifier, the interface language, debug mode and the markers "devhost" and
// "betadb" (set when 1; never for an elevated reader, as the user's own processes write them).
TApiUrlInputs ApiUrlInputsFrom(const TConstants& constants, const TCounters& counters,
                               const TPreferences& preferences, const TSysVars& vars,
                               const TSettingsStore& store, bool elevated);
// The same from the run's record, elevated as it was read.
TApiUrlInputs ApiUrlInputsFrom(const TSettings& settings, const TSysVars& vars,
                               const TSettingsStore& store);

// The encoded form body: "data=" + URL-encoded Base64 lines of the RSA blocks of the zlib
// stream of the UTF-8 text. Dumps every stage in debug mode.
std::string EncodePacket(const TPacketEnv& env, const std::wstring& request);

// Encodes and posts the request to address. The answer is the decoded answer text; a
// gzip-encoded answer that fails its checks raises EDecompressError.
void DrvDataPostWinInetAlg1(const TPacketEnv& env, const std::wstring& address,
                            const std::wstring& request, TErrInfo& info, std::wstring& answer);

// One post of a message of the given kind (kApiKindScan or kApiKindDrvReq) to the address of
// BuildApiURL (debug mode taken from the running program). Whether it went through is the caller's decision: a non-empty answer with HTTP
// status 200.
void ClientDataSend(const TPacketEnv& env, const TApiUrlInputs& urls, int kind,
                    const std::wstring& request, bool silent, std::wstring& answer,
                    TErrInfo& info);

}  // namespace zel
