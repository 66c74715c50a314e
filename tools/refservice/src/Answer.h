#pragma once
// Answer texts: a header of fixed tags, then one item per offered driver. Clients find values
// by searching for exact tag texts from a running position, so every item carries all of its
// elements and no value may hold a tag text of its own.
#include <string>
#include <vector>

#include "Catalog.h"
#include "Faults.h"
#include "Request.h"

namespace zel::refsvc {

struct TPhoneImages {
  std::string Png1, Png2;  // raw bytes; empty when the service has none
};

struct TAnswerItem {
  int Id = 0;  // the device's position in the request
  TOffer Offer;
};

// Offers for every device of a scan request, in request order.
std::vector<TAnswerItem> ChooseOffers(const TCatalog& catalog, const TRequest& request);

// baseUrl is scheme, host and port ("http://127.0.0.1:8642"); archives are under /files/.
std::string BuildAnswer(const TRequest* request, const std::vector<TAnswerItem>& items,
                        const TFaults& faults, const TPhoneImages& images,
                        const std::string& baseUrl);

// The answer to a request that could not be read: error code, its text, internal code.
std::string BuildErrorAnswer(int errCode, const std::string& message, int internalCode,
                             const std::string& dage);

// Error codes of this service.
constexpr int kErrPacket = 101;  // the packet did not decode (form, Base64, RSA, zlib, UTF-8)
constexpr int kErrLayout = 102;  // the request text breaks the layout

}  // namespace zel::refsvc
