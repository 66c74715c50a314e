#pragma once
// A service gone wrong on purpose, for the client's tests: the fault key "hostile=MODE" answers
// every post with one of these instead of the real answer.
//
//   huge          20 MiB of answer text without Content-Length
//   gzip_bomb     a 140 KB gzip body that inflates to 128 MiB
//   long_length   a Content-Length twice the body, then the connection closes
//   short_length  a Content-Length half the (gzip) body
//   trickle       the answer one byte every two seconds, for as long as the client listens
//   many_items    300 000 items without an <id>
//   far_values    200 000 empty items, every element only in the last item, far away
//   big_numbers   <errcode> and <id> values beyond 32 bits
//   bad_status    the status code 99999999999
//   nan_fields    <errcode>, <interrcode>, <dage> and <id> that are no numbers
#include <cstdint>
#include <functional>
#include <string>

#include "Http.h"

namespace zel::refsvc {

// Sends the misbehaving answer (built around `answer`, the real one, where the mode needs it)
// and returns the status sent; `sent` gets the body bytes sent. An unknown mode is answered
// with status 500. `stopping` ends a trickle early when the service shuts down.
int SendHostileAnswer(const std::string& mode, const std::string& answer, THttpConnection& conn,
                      uint64_t& sent, const std::function<bool()>& stopping);

}  // namespace zel::refsvc
