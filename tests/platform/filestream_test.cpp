// The built-in file streams over real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/filestream.h"

namespace fs = std::filesystem;

namespace {
// The directory for this run's files: WVTREEN_TEST_TMP when set, else the
// system's temporary directory.
fs::path temp_root() {
  // A variable that is set but empty counts as unset, because an empty path would put the test
  // directories under the current working directory.
  const char *dir = std::getenv("WVTREEN_TEST_TMP");
  return dir && *dir ? fs::path(dir) : fs::temp_directory_path();
}

// Gives each test its own directory (tests may run as parallel processes)
// and removes it afterwards.
class FileStreams : public testing::Test {
protected:
  // The test's name and the process id make the directory unique among tests running in parallel.
  // A leftover from an earlier process with the same id is removed first, so create_directories
  // must report that it made a new directory.
  void SetUp() override {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = temp_root() / (std::string("wvtreen_fs_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  // The error_code overload keeps a failed removal from throwing, so cleanup cannot fail a test.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const char *name) const { return (dir_ / name).string(); }

  // Writes text to a new file through the streams; the close status.
  int32_t write_file(const std::string &file, const std::string &text) {
    // Without a handle the negative create status is returned. A failed write is only recorded, so
    // the handle still gets closed.
    int32_t h = file_create(file.c_str(), 0, 0, 0, 0);
    EXPECT_GE(h, 0) << file;
    if (h < 0) return h;
    EXPECT_EQ(file_write(h, text.data(), uint32_t(text.size())), 0);
    return file_close(h);
  }

  // Reads the whole file through the streams, in chunks of chunk bytes.
  std::string read_file(const std::string &file, uint32_t chunk = 7) {
    // The placeholder text makes the caller's comparison fail too. The loop stops at the first
    // result that is not positive, so a read failure shows up as missing text.
    int32_t h = file_open(file.c_str(), 0, 0, 0, 64);
    EXPECT_GE(h, 0) << file;
    if (h < 0) return "<unopenable>";
    std::string text;
    std::vector<char> buf(chunk);
    for (int32_t n; (n = file_read(h, buf.data(), chunk)) > 0;) text.append(buf.data(), size_t(n));
    EXPECT_EQ(file_close(h), 0);
    return text;
  }

  fs::path dir_;
};
} // namespace

TEST_F(FileStreams, WriteThenReadBackWithAShortReadAtTheEnd) {
  std::string file = path("a.bin");
  // Bytes that a text-mode stream would mangle.
  std::string text("ab\r\n\0\x1a\xff"
                   "cd\n",
                   10);
  // The length 10 is passed because the embedded null would otherwise end the string after four
  // characters. The literal is split after \xff since the escape would take the following c and d
  // as further hex digits.
  ASSERT_EQ(write_file(file, text), 0);
  EXPECT_EQ(fs::file_size(file), text.size());

  int32_t h = file_open(file.c_str(), 0, 0, 0, 64);
  ASSERT_GE(h, 0);
  char buf[8];
  EXPECT_EQ(file_read(h, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), text.substr(0, 6));
  // Only 4 of the 10 bytes are left, so the read returns what there is; once the end is reached,
  // reads return 0.
  EXPECT_EQ(file_read(h, buf, 6), 4);
  EXPECT_EQ(std::string(buf, 4), text.substr(6));
  EXPECT_EQ(file_read(h, buf, 6), 0);
  EXPECT_EQ(file_read(h, buf, 0), 0);
  EXPECT_EQ(file_close(h), 0);
}

TEST_F(FileStreams, ManySmallWritesComeBackInOrder) {
  std::string file = path("many.bin");
  int32_t h = file_create(file.c_str(), 0, 0, 0, 0);
  ASSERT_GE(h, 0);
  std::string expected;
  // Record lengths cycle from 1 to 14, giving 149976 bytes in all. Read back in chunks of 4096,
  // that is 36 full chunks and a last one of 2520.
  for (uint32_t i = 0; i < 20000; ++i) {
    char record[14];
    for (int b = 0; b < 14; ++b) record[b] = char((i * 31 + uint32_t(b)) & 0xff);
    ASSERT_EQ(file_write(h, record, i % 14 + 1), 0);
    expected.append(record, i % 14 + 1);
  }
  // An empty write succeeds and adds nothing, which the comparison confirms because expected is
  // not extended.
  EXPECT_EQ(file_write(h, "x", 0), 0);
  ASSERT_EQ(file_close(h), 0);
  EXPECT_EQ(read_file(file, 4096), expected);
}

TEST_F(FileStreams, CreateTruncatesAndRemoveDeletes) {
  std::string file = path("t.bin");
  ASSERT_EQ(write_file(file, "a longer first text"), 0);
  // The second text is shorter on purpose: without truncation the file would read "shortger first
  // text".
  ASSERT_EQ(write_file(file, "short"), 0);
  EXPECT_EQ(read_file(file), "short");
  int32_t h = file_create(file.c_str(), 0, 0, 0, 0);
  ASSERT_GE(h, 0);
  ASSERT_EQ(file_close(h), 0);
  EXPECT_EQ(fs::file_size(file), 0u);

  EXPECT_EQ(file_remove(file.c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(file));
  // For a file that is gone, remove and open report different statuses.
  EXPECT_EQ(file_remove(file.c_str(), 0), ZOTREE_E_NODELETE);
  EXPECT_EQ(file_open(file.c_str(), 0, 0, 0, 64), ZOTREE_E_NOTFOUND);
}

TEST_F(FileStreams, UnopenablePathsAndNullNames) {
  std::string missing_dir = path("no-such-dir/x.bin");
  EXPECT_EQ(file_create(missing_dir.c_str(), 0, 0, 0, 0), ZOTREE_E_NOTFOUND);
  EXPECT_EQ(file_open(missing_dir.c_str(), 0, 0, 0, 64), ZOTREE_E_NOTFOUND);
  // A directory is no file to write.
  EXPECT_EQ(file_create(dir_.string().c_str(), 0, 0, 0, 0), ZOTREE_E_NOTFOUND);
  EXPECT_EQ(file_create(nullptr, 0, 0, 0, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(file_open(nullptr, 0, 0, 0, 64), ZOTREE_E_PARAM);
  EXPECT_EQ(file_remove(nullptr, 0), ZOTREE_E_PARAM);
  // A failed open takes no slot: the next handle is still the lowest free.
  int32_t h = file_create(path("ok.bin").c_str(), 0, 0, 0, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_close(h), 0);
  EXPECT_EQ(file_create(path("ok2.bin").c_str(), 0, 0, 0, 0), h);
  EXPECT_EQ(file_close(h), 0);
}

TEST_F(FileStreams, LowestFreeHandleIsReused) {
  std::string file = path("r.bin");
  ASSERT_EQ(write_file(file, "abc"), 0);
  int32_t a = file_open(file.c_str(), 0, 0, 0, 64);
  int32_t b = file_open(file.c_str(), 0, 0, 0, 64);
  int32_t c = file_create(path("w.bin").c_str(), 0, 0, 0, 0);
  ASSERT_GE(a, 0);
  // Readers and writers draw from one table, so two opens and a create take three neighbouring
  // slots.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  EXPECT_EQ(file_close(b), 0);
  // The reused slot is a fresh stream: it reads from the start.
  int32_t d = file_open(file.c_str(), 0, 0, 0, 64);
  // The streams on either side are still open, so the slot just closed is the lowest free one.
  EXPECT_EQ(d, b);
  char buf[4];
  EXPECT_EQ(file_read(d, buf, 4), 3);
  EXPECT_EQ(file_close(a), 0);
  EXPECT_EQ(file_close(c), 0);
  EXPECT_EQ(file_close(d), 0);
}

TEST_F(FileStreams, BadHandlesGiveCleanFailures) {
  std::string file = path("b.bin");
  ASSERT_EQ(write_file(file, "abc"), 0);
  int32_t reader = file_open(file.c_str(), 0, 0, 0, 64);
  int32_t writer = file_create(path("c.bin").c_str(), 0, 0, 0, 0);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  char buf[4] = {};
  // Each handle goes one way only.
  EXPECT_EQ(file_write(reader, "x", 1), ZOTREE_E_PARAM);
  // A refused read returns 0, the same as the end of a file, while a refused write or close
  // returns an error status.
  EXPECT_EQ(file_read(writer, buf, 4), 0);
  // Null bytes.
  EXPECT_EQ(file_write(writer, nullptr, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(file_read(reader, nullptr, 1), 0);
  EXPECT_EQ(file_close(reader), 0);
  EXPECT_EQ(file_close(writer), 0);

  // Both real handles are closed by now, so they are refused just like numbers that have no
  // stream.
  for (int32_t bad : {reader, writer, -1, INT32_MIN, 255, 256, 100000, INT32_MAX}) {
    EXPECT_EQ(file_close(bad), ZOTREE_E_PARAM) << bad;
    EXPECT_EQ(file_write(bad, "x", 1), ZOTREE_E_PARAM) << bad;
    EXPECT_EQ(file_read(bad, buf, 4), 0) << bad;
  }
}

TEST_F(FileStreams, AFullTableRefusesThenRecovers) {
  std::string file = path("f.bin");
  ASSERT_EQ(write_file(file, "abc"), 0);
  std::vector<int32_t> handles;
  int32_t status = 0;
  // The cap ends the loop should the table never fill; status would then hold a handle and fail
  // the check below.
  while (handles.size() < 5000) {
    status = file_open(file.c_str(), 0, 0, 0, 64);
    if (status < 0) break;
    handles.push_back(status);
  }
  EXPECT_EQ(status, ZOTREE_E_NOMEM);
  ASSERT_FALSE(handles.empty());
  // Counting from 0 needs an empty table at the start, so tests that ran earlier in this process
  // must have closed their handles.
  for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(handles[i], int32_t(i));
  EXPECT_EQ(file_close(handles.back()), 0);
  // The freed slot is the only one available, so the reopened stream gets the same number and the
  // closing loop still covers every handle.
  EXPECT_EQ(file_open(file.c_str(), 0, 0, 0, 64), handles.back());
  for (int32_t h : handles) EXPECT_EQ(file_close(h), 0);
}

// Threads each save and read back their own file, round after round, so
// that opens, closes, writes and reads of different threads overlap in the
// table of open files (the ThreadSanitizer stage runs this too).
TEST_F(FileStreams, ThreadsSaveAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  constexpr int kRecords = 200;
  // Thread 1, round 2, record 3, byte 4 gives 7 + 2 + 3 + 4 = 16, the letter q. For the eight
  // threads t * 7 differs modulo 26, so bytes from another thread's file show up in the
  // comparison.
  auto record_byte = [](int t, int round, int i, int b) { return char('a' + (t * 7 + round + i + b) % 26); };
  // Each thread writes only its own element and the main thread reads them after the joins, so no
  // lock is needed.
  std::string faults[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run; what is captured by
    // reference outlives the joins.
    threads.emplace_back([&, t] {
      std::string file = path(("thread" + std::to_string(t) + ".bin").c_str());
      for (int round = 0; round < kRounds && faults[t].empty(); ++round) {
        std::string expected, read;
        int32_t h = file_create(file.c_str(), 0, 0, 0, 0);
        for (int i = 0; h >= 0 && i < kRecords; ++i) {
          char record[14];
          for (int b = 0; b < 14; ++b) expected.push_back(record[b] = record_byte(t, round, i, b));
          if (file_write(h, record, sizeof record) != 0) h = -1;
        }
        // The order of the tests matters: a negative h is never closed, and the writer is closed
        // before h is reused for the reader.
        if (h < 0 || file_close(h) != 0 || (h = file_open(file.c_str(), 0, 0, 0, 64)) < 0) {
          faults[t] = "round " + std::to_string(round) + ": a service failed";
          break;
        }
        char buf[512];
        for (int32_t n; (n = file_read(h, buf, sizeof buf)) > 0;) read.append(buf, size_t(n));
        // The close comes first in the condition, so the reader is closed whether or not the text
        // matches.
        if (file_close(h) != 0 || read != expected)
          faults[t] = "round " + std::to_string(round) + ": read back";
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], "") << "thread " << t;
}

TEST(BuiltinStreamOps, TableHoldsTheSevenServicesInOrder) {
  const ZoTreeStreamOps *ops = builtin_stream_ops();
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->tag, 3);
  EXPECT_EQ(ops->create, &file_create);
  EXPECT_EQ(ops->remove, &file_remove);
  EXPECT_EQ(ops->open, &file_open);
  EXPECT_EQ(ops->close, &file_close);
  EXPECT_EQ(ops->write, &file_write);
  EXPECT_EQ(ops->read, &file_read);
  EXPECT_EQ(ops->extra, &file_extra);
  // A second call returns the same pointer, so callers share one table.
  EXPECT_EQ(builtin_stream_ops(), ops);
}
