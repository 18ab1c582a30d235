// The resume log: its byte layout, rewrites in place and after a record changed its length,
// and the refusal of logs that do not fit the download.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace {

// Builds a heap range the caller owns and frees with Free: protocol 1, port 80, read size 204800;
// host and path are copied with strcpy, so they must fit szHost and szUrlPath.
DownSegment* Range(const char* host, const char* path, long long start, long long length,
                   long long done) {
  DownSegment* r = new DownSegment();
  // nActive 0 marks a range fully fetched and -1 one still open; loadlog refuses a log whose
  // record says 0 while bytes are missing.
  r->nActive = done == length ? 0 : -1;
  r->nProtocol = 1;
  strcpy(r->szHost, host);
  strcpy(r->szUrlPath, path);
  r->nPort = 80;
  r->nReadSize = 204800;
  r->llStart = start;
  r->llLength = length;
  r->llDone = done;
  return r;
}

// Deletes every range and empties the vector, so a later closelog or Free on it, as in TearDown,
// finds nothing.
void Free(std::vector<DownSegment*>* ranges) {
  for (DownSegment* r : *ranges) delete r;
  ranges->clear();
}

// memcpy reads a field at any offset, as record fields sit at unaligned positions such as 57;
// bytes are taken in the machine's own order, the order the log is checked in.
int32_t I32(const std::string& bytes, size_t at) {
  int32_t v;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}

int64_t I64(const std::string& bytes, size_t at) {
  int64_t v;
  memcpy(&v, bytes.data() + at, 8);
  return v;
}

class ResumeLogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder named after it; the log lives beside the output as output_ +
  // ".dat".
  void SetUp() override {
    dir_ = WStringToString(rvtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    output_ = dir_ + "\\file.bin";
  }
  // The log is closed while the ranges still exist, then they are deleted; this runs even after a
  // failed assertion.
  void TearDown() override {
    closelog(ranges_);
    Free(&ranges_);
  }
  std::string LogBytes() const { return rvtest::ReadFileBytes(StringToWString(output_ + ".dat")); }
  void PutLog(const std::string& bytes) const {
    rvtest::WriteFileBytes(StringToWString(output_ + ".dat"), bytes);
  }
  // Writes a log for the ranges, then closes it and frees them.
  std::string MakeLog(std::vector<DownSegment*> ranges) {
    // MakeLog takes the vector by value and frees its own ranges, leaving ranges_ untouched.
    EXPECT_TRUE(createlog(output_.c_str(), ranges));
    closelog(ranges);
    Free(&ranges);
    return LogBytes();
  }

  std::string dir_;
  std::string output_;
  std::vector<DownSegment*> ranges_;
};

}  // namespace

TEST_F(ResumeLogTest, LayoutOfTwoRecords) {
  ranges_ = {Range("a", "", 0, 5, 0), Range("bb", "", 5, 5, 2)};
  ranges_[0]->nEntryId = 3;
  ranges_[0]->nPort = 8080;
  ASSERT_TRUE(createlog(output_.c_str(), ranges_));
  // Both records share one log handle.
  EXPECT_EQ(ranges_[0]->hLog, ranges_[1]->hLog);
  EXPECT_NE(nullptr, ranges_[0]->hLog);
  closelog(ranges_);  // the log is not shared while it is open
  std::string log = LogBytes();
  // A header of 8 bytes, then a 57-byte record for host "a" and a 58-byte one for host "bb".
  ASSERT_EQ(123u, log.size());  // 8 + 57 + 58
  // The first int32 counts the bytes after itself, 123 - 4 = 119; the second is the record count.
  EXPECT_EQ(119, I32(log, 0));
  EXPECT_EQ(2, I32(log, 4));
  // nRecordOffset is each record's file position, 8 and 8 + 57 = 65, and each record stores it
  // again at its own offset 16.
  EXPECT_EQ(8, ranges_[0]->nRecordOffset);
  EXPECT_EQ(65, ranges_[1]->nRecordOffset);
  EXPECT_EQ(8, I32(log, 8 + 16));
  EXPECT_EQ(65, I32(log, 65 + 16));
  // First record, field by field.
  EXPECT_EQ(-1, I32(log, 8));
  // Record layout from its start: 0 nActive, 4 protocol, 8 entry id, 12 segment id, 16 own offset,
  // 20 start, 28 length, 36 done, 44 the strings.
  EXPECT_EQ(1, I32(log, 12));
  EXPECT_EQ(3, I32(log, 16));
  EXPECT_EQ(ranges_[0]->nSegId, I32(log, 20));
  EXPECT_EQ(0, I64(log, 28));
  EXPECT_EQ(5, I64(log, 36));
  EXPECT_EQ(0, I64(log, 44));
  // Host, path, user and password each end with a zero byte, so "a" with three empty strings takes
  // 5 bytes, 52 to 56.
  EXPECT_EQ(std::string("a\0\0\0\0", 5), log.substr(52, 5));
  // Port and read size follow the strings as two int32 and close the record: 44 + 5 + 8 = 57.
  EXPECT_EQ(8080, I32(log, 57));
  EXPECT_EQ(204800, I32(log, 61));
  // The second record's done count sits at 65 + 36.
  EXPECT_EQ(2, I64(log, 65 + 36));
}

TEST_F(ResumeLogTest, RecordsReadBackWithEveryPersistentField) {
  DownSegment* r = Range("mirror.example", "/files/x.bin", 3333333, 3333333, 1000);
  strcpy(r->szUser, "user");
  strcpy(r->szPassword, "secret");
  r->nProtocol = 2;
  r->nEntryId = 9;
  r->nRecordOffset = 8;
  char buffer[kMaxSegmentRecord];
  int n = WriteSegmentRecord(buffer, r);
  // 56 fixed bytes (44 before the strings, four terminators, 8 after) plus host 14, path 12, user
  // 4 and password 6 make 92.
  EXPECT_EQ(56 + 14 + 12 + 4 + 6, n);
  DownSegment* back = nullptr;
  // ReadSegmentRecord returns the bytes it consumed and allocates the range, which the caller
  // deletes.
  ASSERT_EQ(n, ReadSegmentRecord(buffer, n, &back));
  EXPECT_EQ(r->nActive, back->nActive);
  EXPECT_EQ(2, back->nProtocol);
  EXPECT_EQ(9, back->nEntryId);
  EXPECT_EQ(r->nSegId, back->nSegId);
  EXPECT_EQ(8, back->nRecordOffset);
  EXPECT_EQ(3333333, back->llStart);
  EXPECT_EQ(3333333, back->llLength);
  EXPECT_EQ(1000, back->llDone);
  EXPECT_STREQ("mirror.example", back->szHost);
  EXPECT_STREQ("/files/x.bin", back->szUrlPath);
  EXPECT_STREQ("user", back->szUser);
  EXPECT_STREQ("secret", back->szPassword);
  EXPECT_EQ(80, back->nPort);
  EXPECT_EQ(204800, back->nReadSize);
  // The handle is not part of the record: a range read back has none.
  EXPECT_EQ(nullptr, back->hLog);
  delete back;
  // A record cut anywhere is refused.
  for (int cut : {0, 40, 56, n - 5, n - 1}) {
    // A short buffer returns 0 and leaves back null, whether the cut falls in the fixed fields,
    // the strings or the trailing ints.
    EXPECT_EQ(0, ReadSegmentRecord(buffer, cut, &back)) << cut;
    EXPECT_EQ(nullptr, back);
  }
  delete r;
}

TEST_F(ResumeLogTest, UpdatesInPlaceAndRewritesWholeWhenARecordGrows) {
  // The 250-byte output file matches the three ranges below, which cover 0 to 250 without a gap,
  // so loadlog accepts the log later.
  rvtest::WriteFileBytes(StringToWString(output_), std::string(250, 'x'));
  ranges_ = {Range("a", "/f", 0, 100, 0), Range("b", "/f", 100, 100, 0), Range("c", "/f", 200, 50, 0)};
  ASSERT_TRUE(createlog(output_.c_str(), ranges_));
  ranges_[0]->llDone = 40;
  // The record keeps its length, so done 40 lands at 8 + 36 and the log size stays the same.
  ASSERT_TRUE(updatelog(ranges_[0]));
  closelog(ranges_);
  std::string log = LogBytes();
  size_t size = log.size();
  EXPECT_EQ(40, I64(log, 8 + 36));
  Free(&ranges_);

  // A redirect gives the first range a longer host: every record stays readable.
  ASSERT_TRUE(loadlog(output_.c_str(), 250, 250, &ranges_));
  ASSERT_EQ(3u, ranges_.size());
  // The host grows from 1 to 26 characters, making the record 25 bytes longer, so the records
  // after it must move.
  strcpy(ranges_[0]->szHost, "a-much-longer-host.example");
  ranges_[0]->llDone = 60;
  ASSERT_TRUE(updatelog(ranges_[0]));
  ranges_[2]->llDone = 50;
  ranges_[2]->nActive = 0;
  ASSERT_TRUE(updatelog(ranges_[2]));
  closelog(ranges_);
  EXPECT_EQ(nullptr, ranges_[0]->hLog);
  Free(&ranges_);
  log = LogBytes();
  // The log grows by exactly those 25 bytes, and its leading count stays size - 4.
  EXPECT_EQ(size + 25, log.size());
  EXPECT_EQ(static_cast<int>(log.size()) - 4, I32(log, 0));

  ASSERT_TRUE(loadlog(output_.c_str(), 250, 250, &ranges_));
  ASSERT_EQ(3u, ranges_.size());
  EXPECT_STREQ("a-much-longer-host.example", ranges_[0]->szHost);
  EXPECT_EQ(60, ranges_[0]->llDone);
  EXPECT_STREQ("b", ranges_[1]->szHost);
  EXPECT_EQ(100, ranges_[1]->llStart);
  // The first record with path "/f" is 57 + 2 = 59 bytes, plus 25 makes 84, so the second now
  // starts at 8 + 84 = 92.
  EXPECT_EQ(8 + 57 + 25 + 2, ranges_[1]->nRecordOffset);
  // The completed third range, written after the rewrite moved it, reads back complete.
  EXPECT_EQ(0, ranges_[2]->nActive);
  EXPECT_EQ(50, ranges_[2]->llDone);

  // And back to a short host: the log ends with its last record again.
  strcpy(ranges_[0]->szHost, "a");
  // Shrinking the host rewrites the log again and must drop the trailing 25 bytes, back to the
  // first size.
  ASSERT_TRUE(updatelog(ranges_[0]));
  closelog(ranges_);
  EXPECT_EQ(size, LogBytes().size());
}

TEST_F(ResumeLogTest, RangeWithoutALogIsLeftAlone) {
  DownSegment* r = Range("a", "/f", 0, 10, 5);
  // A range with no log handle is reported as updated and nothing is written, so its offset keeps
  // its initial 0.
  EXPECT_TRUE(updatelog(r));
  EXPECT_EQ(0, r->nRecordOffset);
  delete r;
}

TEST_F(ResumeLogTest, LogsThatDoNotFitTheDownloadAreRefused) {
  // The good log has 30 of the first 100 bytes done and the second range complete, covering 200
  // bytes.
  std::string good = MakeLog({Range("a", "/f", 0, 100, 30), Range("b", "/f", 100, 100, 100)});
  rvtest::WriteFileBytes(StringToWString(output_), std::string(200, 'x'));
  // The unaltered log loads against 200 remote and 200 file bytes; it is then closed and freed, so
  // each case starts with ranges_ empty.
  ASSERT_TRUE(loadlog(output_.c_str(), 200, 200, &ranges_));
  closelog(ranges_);
  Free(&ranges_);

  // Copies the good log and overwrites bytes at an offset, keeping its size.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string log = good;
    log.replace(at, bytes.size(), bytes);
    return log;
  };
  // i32 and i64 give a value's bytes in machine order, as the log stores them.
  auto i32 = [](int32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
  auto i64 = [](int64_t v) { return std::string(reinterpret_cast<char*>(&v), 8); };
  const size_t second = 8 + 57;
  // Each case breaks one rule, either in the log's bytes or in the sizes passed to loadlog: a
  // remote size of 300 for ranges that end at 200, or a file of 150 bytes that cannot hold the
  // complete range from 100 to 200.
  struct Case { const char* what; std::string log; long long remote; long long file; } cases[] = {
      {"no bytes after the count", good.substr(0, 4), 200, 200},
      {"zero byte count", with(0, i32(0)), 200, 200},
      {"byte count past the end", with(0, i32(static_cast<int32_t>(good.size()))), 200, 200},
      {"bytes after the last record", good + "x", 200, 200},
      {"no records", i32(4) + i32(0), 200, 200},
      {"more records than bytes", with(4, i32(3)), 200, 200},
      {"fewer records than bytes", with(4, i32(1)), 200, 200},
      {"host without its end", with(8 + 44, std::string(57 - 44, 'h')), 200, 200},
      {"wrong record offset", with(8 + 16, i32(9)), 200, 200},
      {"gap between ranges", with(second + 20, i64(101)), 200, 200},
      {"done past the length", with(8 + 36, i64(101)), 200, 200},
      {"complete flag while bytes are missing", with(8, i32(0)), 200, 200},
      {"no protocol while bytes are missing", with(8 + 4, i32(7)), 200, 200},
      {"other remote size", good, 300, 200},
      {"bytes the file does not hold", good, 200, 150},
  };
  for (const Case& c : cases) {
    PutLog(c.log);
    // A refused log yields false and leaves ranges_ empty, so TearDown has nothing to close.
    EXPECT_FALSE(loadlog(output_.c_str(), c.remote, c.file, &ranges_)) << c.what;
    EXPECT_TRUE(ranges_.empty()) << c.what;
    // Refused logs are closed again: the next download can replace them.
    HANDLE h = CreateFileA((output_ + ".dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    // Share mode 0 makes this open fail while any other handle on the log remains.
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << c.what;
    CloseHandle(h);
  }
  DeleteFileA((output_ + ".dat").c_str());
  // With the log deleted, loadlog returns false.
  EXPECT_FALSE(loadlog(output_.c_str(), 200, 200, &ranges_));
}
