/*
 * Drives the server answer parsers with hand-built wide-string answers. ProcessServerAnswHeader
 * fills a TServerAnswHeader from tag values and reports through an optional log callback.
 * ReadAnswerItems splits the answer into <dev> items in order. MergeAnswerItems reads those items,
 * checks each id against the device count, hands accepted ones to a callback, and returns counts
 * of applied items and faults. Item builds one complete item, so a test can vary only its id, URL
 * and date.
 */
#include "service/formats/ServerAnswer.h"

#include <gtest/gtest.h>

#include <map>

namespace zel {
namespace {

// One expected header: the answer text, then the value each field must hold after parsing it.
struct THeaderCase {
  const wchar_t* answer;
  int32_t errCode, intErr, dage;
  const wchar_t* errMsg;
  bool show;
  const wchar_t* number;
  const wchar_t* img1;
  const wchar_t* img2;
};

TEST(ServerAnswer, HeaderFields) {
  // Only "1" turns phone support on; negative, blank-padded or empty dage values end as 0, and an
  // empty errcode leaves 0.
  const THeaderCase cases[] = {
      {L"", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<errcode>7</errcode><errmsg>Bad & worse</errmsg><interrcode>-3</interrcode>", 7, -3, 0,
       L"Bad & worse", false, L"", L"", L""},
      {L"<errcode></errcode>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<dage>45</dage>", 0, 0, 45, L"", false, L"", L"", L""},
      {L"<dage>-5</dage>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<dage>30 </dage>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<dage></dage>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<showphsupp>1</showphsupp><phsupp_number>+1-555-0100</phsupp_number>", 0, 0, 0, L"",
       true, L"+1-555-0100", L"", L""},
      {L"<showphsupp>yes</showphsupp>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<showphsupp></showphsupp>", 0, 0, 0, L"", false, L"", L"", L""},
      // Values are taken exactly: no entity decoding, no trimming.
      {L"<errmsg> a &amp; b </errmsg>", 0, 0, 0, L" a &amp; b ", false, L"", L"", L""},
      // Tags with attributes or blanks are not recognised.
      {L"<errcode x='1'>5</errcode><dage >9</dage>", 0, 0, 0, L"", false, L"", L"", L""},
      {L"<imgdata><img idprogimg='1'>QUJD</img><img idprogimg='2'>REVG</img></imgdata>", 0, 0,
       0, L"", false, L"", L"QUJD", L"REVG"},
      {L"<imgdata><img idprogimg='2'>REVG</img></imgdata>", 0, 0, 0, L"", false, L"", L"",
       L"REVG"},
      // Both ends are searched from the start: out of order, image 1 ends before it begins
      // (empty) and image 2 is looked for only after the first end.
      {L"<imgdata><img idprogimg='2'>REVG</img><img idprogimg='1'>QUJD</img></imgdata>", 0, 0,
       0, L"", false, L"", L"", L""},
      {L"</errmsg>x<errmsg>", 0, 0, 0, L"", false, L"", L"", L""},
  };
  for (const THeaderCase& c : cases) {
    TServerAnswHeader h;
    h.ErrCode = 99;  // the record is fresh for every answer
    // No log callback here; nullptr is passed and the fields are still filled.
    ProcessServerAnswHeader(c.answer, h, nullptr);
    EXPECT_EQ(h.ErrCode, c.errCode) << c.answer;
    EXPECT_EQ(h.ApiIntErrCode, c.intErr) << c.answer;
    EXPECT_EQ(h.iDevUIDsExpire, c.dage) << c.answer;
    EXPECT_EQ(h.ErrMsg, c.errMsg) << c.answer;
    EXPECT_EQ(h.ShowPhSupp, c.show) << c.answer;
    EXPECT_EQ(h.PhSuppNumber, c.number) << c.answer;
    // Images are stored by their idprogimg value, 1 or 2, as raw text without decoding.
    EXPECT_EQ(h.PhSuppImgDataArr[1], c.img1) << c.answer;
    EXPECT_EQ(h.PhSuppImgDataArr[2], c.img2) << c.answer;
  }
}

// A header number that is no number or does not fit is the service's fault: logged, counted,
// left at 0, and the rest of the header still read.
TEST(ServerAnswer, HeaderValuesThatAreNotNumbersAreFaults) {
  // Each answer carries one bad number: empty, with a letter or a leading blank, or too large for
  // 32 bits, such as 99999999999 or 4294967297 (2^32 + 1).
  for (const wchar_t* answer : {L"<interrcode></interrcode>", L"<errcode>x1</errcode>",
                                L"<dage>abc</dage>", L"<errcode> 1</errcode>",
                                L"<interrcode>99999999999</interrcode>",
                                L"<errcode>4294967297</errcode>", L"<dage>99999999999</dage>"}) {
    std::wstring log;
    TServerAnswHeader h;
    // The appended errmsg and phsupp_number tags show that parsing goes on after the faulty value.
    ProcessServerAnswHeader(std::wstring(answer) + L"<errmsg>m</errmsg><phsupp_number>5</phsupp_number>",
                            h, [&](const std::wstring& line) { log += line + L"\n"; });
    // Exactly one fault per answer, since only the first tag is bad.
    EXPECT_EQ(h.Faults, 1) << answer;
    EXPECT_EQ(h.ErrCode, 0);
    EXPECT_EQ(h.ApiIntErrCode, 0);
    EXPECT_EQ(h.iDevUIDsExpire, 0);
    EXPECT_EQ(h.ErrMsg, L"m");
    EXPECT_EQ(h.PhSuppNumber, L"5");
    EXPECT_NE(log.find(L"is not a number"), std::wstring::npos) << log;
  }
}

TEST(ServerAnswer, HeaderLogLines) {
  std::wstring log;
  TServerAnswHeader h;
  ProcessServerAnswHeader(
      L"<errcode></errcode><showphsupp>1</showphsupp><phsupp_number>5</phsupp_number>"
      L"<imgdata><img idprogimg='1'>QUJD</img></imgdata>",
      h, [&](const std::wstring& line) { log += line + L"\n"; });
  // An empty errcode is logged as 0 with no fault line. The raw length 29 is the text between
  // <imgdata> and </imgdata>: 19 characters of the opening img tag, 4 of QUJD and 6 of </img>. The
  // image size 4 is the length of the stored text.
  EXPECT_EQ(log,
            L"  ProcessServerAnswHeader Server error code: 0\n"
            L"  ProcessServerAnswHeader Phone support activated: 1\n"
            L"  ProcessServerAnswHeader Phone support number: 5\n"
            L"  ProcessServerAnswHeader Phone support image raw data length: 29\n"
            L"  ProcessServerAnswHeader Phone support 1 image received. Size: 4\n");
}

// One complete item with every element. iorder is id * 10, and each item ends with CR LF, so the
// reader must cope with text between items.
std::wstring Item(int id, const std::wstring& url, const std::wstring& date = L"2016-11-05") {
  return L"<dev><id>" + std::to_wstring(id) + L"</id><date>" + date +
         L"</date><vers>2.0</vers><vendor>Maker & Co</vendor><iddrv>77</iddrv>"
         L"<hwid>PCI\\VEN_10EC&DEV_8168</hwid><inffile>net\\rt.inf</inffile><url>" +
         url +
         L"</url><fsize>1234</fsize><fhash>0CC175B9C0F1B6A831C399E269772661</fhash>"
         L"<rank>FF0001</rank><sorder>5</sorder><iorder>" +
         std::to_wstring(id * 10) + L"</iorder></dev>\r\n";
}

TEST(ServerAnswer, ItemsAreReadFromTheRunningPosition) {
  // Items come back in answer order, 2 before 1, and the leading errcode tag does not form an
  // item.
  auto items = ReadAnswerItems(L"<errcode>0</errcode>" + Item(2, L"http://s/a.zip") +
                               Item(1, L"http://s/b.zip", L""));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Id, 2);
  EXPECT_EQ(items[0].Date, L"2016-11-05");
  // Values keep & and backslashes exactly as sent.
  EXPECT_EQ(items[0].Vendor, L"Maker & Co");
  EXPECT_EQ(items[0].HWID, L"PCI\\VEN_10EC&DEV_8168");
  EXPECT_EQ(items[0].URL, L"http://s/a.zip");
  EXPECT_EQ(items[0].FHash, L"0CC175B9C0F1B6A831C399E269772661");
  // iorder of id 2 is 2 * 10 = 20, kept as text.
  EXPECT_EQ(items[0].IOrder, L"20");
  EXPECT_EQ(items[1].Id, 1);
  EXPECT_EQ(items[1].Date, L"");
  EXPECT_EQ(items[1].URL, L"http://s/b.zip");

  // An element missing from an item stays empty: nothing is taken from beyond its </dev>.
  auto shifted = ReadAnswerItems(L"<dev><id>1</id></dev>" + Item(2, L"u2"));
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_EQ(shifted[0].URL, L"");
  EXPECT_EQ(shifted[0].Vers, L"");
  EXPECT_EQ(shifted[1].URL, L"u2");

  // Header tags alone hold no <dev>, so there are no items.
  EXPECT_TRUE(ReadAnswerItems(L"<errcode>0</errcode><dage>30</dage>").empty());
}

// Items whose <id> is no number that fits, or no device, are skipped, logged and counted; the
// rest of the answer is still used.
TEST(ServerAnswer, ItemsWithUnusableIdsAreSkippedAsFaults) {
  std::wstring log;
  const std::wstring answer = L"<dev><id>x</id><url>a</url></dev>" + Item(1, L"one") +
                              L"<dev><id></id></dev><dev><url>no id</url></dev>" +
                              L"<dev><id>99999999999</id></dev>" + Item(5, L"five") +
                              Item(2, L"two");
  std::map<int, std::wstring> applied;
  TMergeOutcome out = MergeAnswerItems(
      answer, 3, [&](const TAnswerItem& it) { applied[it.Id] = it.URL; },
      [&](const std::wstring& line) { log += line + L"\n"; });
  // Faults are 5: the ids x, empty, missing and 99999999999 cannot be read, and id 5 is outside
  // 1..3. Count is 2, for ids 1 and 2.
  EXPECT_EQ(out.Faults, 5);
  EXPECT_EQ(out.Count, 2);
  EXPECT_EQ(applied, (std::map<int, std::wstring>{{1, L"one"}, {2, L"two"}}));
  // The log quotes the rejected id text as it appeared.
  EXPECT_NE(log.find(L"id is not a number: x"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"id is not a number: 99999999999"), std::wstring::npos) << log;
}

// Answers built to make the reader rescan or copy: many items missing their elements with one
// far-away value, and closing tags without openings. Reading stays linear (a quadratic reader
// runs for many minutes here) and no item takes the far value.
TEST(ServerAnswer, ReadingIsLinearInTheAnswer) {
  std::wstring answer;
  for (int i = 0; i < 20000; ++i) answer += L"<dev><id>1</id></dev>";
  answer += L"<dev><id>2</id><url>" + std::wstring(1 << 20, L'u') + L"</url></dev>";
  int faults = 0;
  // faults starts at 0 and is passed by pointer; afterwards it is read as the number of faulty
  // items.
  auto items = ReadAnswerItems(answer, nullptr, &faults);
  ASSERT_EQ(items.size(), 20001u);
  EXPECT_EQ(faults, 0);
  // Neither the first nor the last of the 20000 short items picks up the 1 << 20 character URL of
  // the final item.
  EXPECT_EQ(items[0].URL, L"");
  EXPECT_EQ(items[19999].URL, L"");
  EXPECT_EQ(items[20000].URL.size(), size_t(1) << 20);

  std::wstring closes;
  for (int i = 0; i < 50000; ++i) closes += L"</dev>";
  // 50000 unmatched </dev> tags before a real item leave only that item.
  EXPECT_EQ(ReadAnswerItems(closes + Item(1, L"late")).size(), 1u);
  std::wstring noIds;
  for (int i = 0; i < 50000; ++i) noIds += L"<dev><date></date></dev>";
  faults = 0;
  // Each of the 50000 items without an id is a fault and none is returned. The <id> after the last
  // </dev> belongs to no item.
  EXPECT_TRUE(ReadAnswerItems(noIds + L"<id>1</id>", nullptr, &faults).empty());
  EXPECT_EQ(faults, 50000);
}

TEST(ServerAnswer, UnclosedItemEndsTheAnswer) {
  // The second item lacks </dev>, yet it is read to the end of the answer and returned with its
  // URL.
  auto items = ReadAnswerItems(Item(1, L"u1") + L"<dev><id>2</id><url>u2</url>");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].URL, L"u2");
}

TEST(ServerAnswer, MergeAppliesItemsWithinTheDeviceList) {
  std::map<int, std::wstring> applied;
  std::wstring log;
  const std::wstring answer = Item(1, L"first") + Item(3, L"") + Item(0, L"zero") +
                              Item(4, L"beyond") + Item(-1, L"neg") + Item(1, L"second");
  TMergeOutcome out = MergeAnswerItems(
      answer, 3, [&](const TAnswerItem& it) { applied[it.Id] = it.URL; },
      [&](const std::wstring& line) { log += line + L"\n"; });
  // Count 3 covers the first id 1, id 3 with its empty URL and the second id 1, while ids 0, 4 and
  // -1 are the three faults. The callback runs twice for id 1 and the map keeps the later URL.
  EXPECT_EQ(out.Count, 3);
  EXPECT_EQ(out.Faults, 3);
  EXPECT_FALSE(out.IsSysUpdated);
  EXPECT_EQ(applied, (std::map<int, std::wstring>{{1, L"second"}, {3, L""}}));
  // The log line names the rejected id and the valid range 1..3.
  EXPECT_NE(log.find(L"id 4 is not a device of the request (1..3)"), std::wstring::npos);
  EXPECT_NE(log.find(L"id 0 is not"), std::wstring::npos);
  EXPECT_NE(log.find(L"  TScanThread Driver updates received: 3"), std::wstring::npos);

  // Skipped items leave the updated state alone.
  out = MergeAnswerItems(Item(1, L"a") + Item(9, L""), 1, [](const TAnswerItem&) {}, nullptr);
  EXPECT_EQ(out.Count, 1);
  EXPECT_TRUE(out.IsSysUpdated);
}

}  // namespace
}  // namespace zel
