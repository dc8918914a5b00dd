// tests/unit/file/filerec_test.cpp: file records: open modes, buffered reads and writes, buffers.
#include "tests/unit/file/file_fixture.h"
#include <vector>

using RecordTest = FileLayerTest;

// Makes n lower-case letters that step by 7 and shift by one more every 26 bytes: byte 0 is 'a',
// byte 1 'h', byte 26 'b'. The sequence repeats only after 676 bytes, so a buffer that is skipped,
// repeated or swapped shows up when the contents are compared.
static std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)('a' + (i * 7 + i / 26) % 26);
    return s;
}

TEST_F(RecordTest, OpenOfAMissingFileForReadingFails)
{
    FileRec rec = {};
    // The clock is virtual and the waits between retries move it, so the tick difference tells
    // exactly how long an open waited; 0 means that it did not wait at all.
    uint32_t t0 = ticks();
    EXPECT_EQ(file_open("C:\\NONE.TXT", FO_READ | FO_DENY_NONE, &rec), -1);
    EXPECT_EQ(rec.handle, -1);
    EXPECT_EQ(err_info.code, pc::DE_NOT_FOUND);
    EXPECT_EQ(ticks() - t0, 0u) << "file not found is not retried";
    EXPECT_FALSE(exists("C:\\NONE.TXT"));
    EXPECT_EQ(file_close(&rec), 0);
}

TEST_F(RecordTest, OpenOfAMissingFileForWritingCreatesIt)
{
    // Write access creates a missing file even without FO_CREATE. The record's flags keep the
    // access bits only, not the sharing mode that was passed with them.
    for (uint16_t access : {FO_WRITE, FO_READWRITE}) {
        FileRec rec = {};
        ASSERT_EQ(file_open("C:\\NEW.TXT", access | FO_DENY_WRITE, &rec), 0) << access;
        EXPECT_GT(rec.handle, 0);
        EXPECT_EQ(rec.flags, access);
        EXPECT_EQ(rec.buffer_size, FILE_DEFAULT_BUFFER);
        EXPECT_EQ(files.handle_buffers[rec.handle], rec.buffer);
        EXPECT_STREQ(files.open_names[rec.handle], "C:\\NEW.TXT");
        EXPECT_EQ(file_write("hi", 2, &rec), 0);
        EXPECT_EQ(file_close(&rec), 0);
        EXPECT_EQ(get("C:\\NEW.TXT"), "hi");
        // Removes the file so that the second access mode also starts from a missing one.
        pc::dos_delete("C:\\NEW.TXT");
    }
}

TEST_F(RecordTest, OpenForWritingKeepsAnExistingFile)
{
    put("OLD.TXT", "0123456789");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\OLD.TXT", FO_WRITE, &rec), 0);
    EXPECT_EQ(file_write("ab", 2, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\OLD.TXT"), "ab23456789");

    // A passing failure of the plain open does not make an existing file look missing.
    pc::host::fault_share("C:\\OLD.TXT", 1);
    // The armed fault makes the first attempt fail. Had the open then fallen back to creating the
    // file, only "X" would be left; the surviving "b23456789" shows that it was opened again
    // instead.
    ASSERT_EQ(file_open("C:\\OLD.TXT", FO_WRITE, &rec), 0);
    EXPECT_EQ(file_write("X", 1, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\OLD.TXT"), "Xb23456789");
}

TEST_F(RecordTest, CreateReplacesAnExistingFileWithANormalOne)
{
    put("OLD.TXT", "old content");
    ASSERT_EQ(pc::dos_set_attrib("C:\\OLD.TXT", pc::DA_HIDDEN | pc::DA_SYSTEM), 0);
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\OLD.TXT", FO_WRITE | FO_CREATE, &rec), 0);   // GLEANER's target mode
    EXPECT_EQ(size_of("C:\\OLD.TXT"), 0);
    EXPECT_EQ(fh_attributes("C:\\OLD.TXT") & (pc::DA_HIDDEN | pc::DA_SYSTEM | pc::DA_READONLY), 0);
    EXPECT_EQ(file_close(&rec), 0);
}

TEST_F(RecordTest, CloseTwice)
{
    put("A.TXT", "abc");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_WRITE, &rec), 0);
    int h = rec.handle;
    EXPECT_EQ(file_write("XY", 2, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    FileRec cleared = {};
    // A close zeroes the whole record, so its handle becomes 0, not the -1 that a failed open
    // leaves. The second close below accepts that state and returns 0.
    EXPECT_EQ(memcmp(&rec, &cleared, sizeof rec), 0);
    EXPECT_EQ(files.handle_buffers[h], nullptr);
    EXPECT_EQ(files.open_names[h][0], '\0');
    EXPECT_EQ(pc::host::heap_in_use(), 0u);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\A.TXT"), "XYc");
}

// Each case: file size, buffer size, bytes asked per call, and the results of the calls.
struct RefillCase { const char* label; size_t file; uint16_t buffer; uint16_t ask; std::vector<int> results; };

// googletest finds this by its name and prints the label for a failing case instead of the raw
// bytes of the struct.
static void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.label; }

// 70000 bytes in 1024-byte pieces through a 32 KB buffer: 68 whole pieces, 368 bytes, end.
static std::vector<int> gleaner_results()
{
    std::vector<int> r(68, 1024);
    r.push_back(368);
    r.push_back(0);
    return r;
}

class RefillTest : public FileLayerTest, public ::testing::WithParamInterface<RefillCase> {};

// Calls file_read once per expected result, going on past the end of the file, and joins the
// pieces. The sequence of return values and the joined content must both be right, since either
// could be correct while the other is not.
TEST_P(RefillTest, ResultsAroundTheEndOfTheFile)
{
    const RefillCase& c = GetParam();
    std::string content = pattern(c.file);
    put("DATA.BIN", content);
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\DATA.BIN", FO_READ | FO_DENY_NONE, &rec), 0);
    ASSERT_EQ(file_set_buffer(&rec, c.buffer), 0);
    std::string got;
    std::vector<char> buf(c.ask + 1);
    for (size_t i = 0; i < c.results.size(); i++) {
        int n = file_read(buf.data(), c.ask, &rec);
        EXPECT_EQ(n, c.results[i]) << "call " << i;
        if (n > 0) got.append(buf.data(), (size_t)n);
    }
    EXPECT_EQ(got, content);
    EXPECT_EQ(file_close(&rec), 0);
}

// The end is known once a refill comes back short. A file of 100 bytes fills the 64-byte buffer
// once and then gives 36, so the next call returns 0. A file of 128 bytes fills it exactly twice;
// the third refill gets nothing and returns -1, and only the calls after it return 0. An empty
// file starts with that -1. A caller must therefore take both values as the end of its loop.
INSTANTIATE_TEST_SUITE_P(Cases, RefillTest, ::testing::Values(
    RefillCase{"exact_multiple_by_buffers", 128, 64, 64, {64, 64, -1, 0, 0}},
    RefillCase{"exact_multiple_in_one_call", 128, 64, 128, {128, -1, 0}},
    RefillCase{"exact_multiple_small_reads", 128, 64, 32, {32, 32, 32, 32, -1, 0}},
    RefillCase{"spans_the_end", 100, 64, 64, {64, 36, 0}},
    RefillCase{"spans_the_end_across_buffers", 150, 64, 100, {100, 50, 0}},
    RefillCase{"larger_than_the_file", 10, 64, 1000, {10, 0}},
    RefillCase{"empty_file", 0, 64, 10, {-1, 0, 0}},
    RefillCase{"one_byte_reads", 3, 64, 1, {1, 1, 1, 0, 0}},   // the short refill already met the end
    RefillCase{"gleaner_pieces", 70000, 32768, 1024, gleaner_results()}),
    [](const ::testing::TestParamInfo<RefillCase>& i) { return std::string(i.param.label); });

TEST_F(RecordTest, ReadMovesWholeBuffersFromDos)
{
    std::string content = pattern(300);
    put("DATA.BIN", content);
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\DATA.BIN", FO_READ | FO_DENY_NONE, &rec), 0);
    ASSERT_EQ(file_set_buffer(&rec, 128), 0);
    char buf[10];
    ASSERT_EQ(file_read(buf, 10, &rec), 10);
    // A seek by 0 from the current place reports the DOS position. It stands at 128 although only
    // 10 bytes were handed out, because the refill took a whole buffer.
    EXPECT_EQ(fh_seek(rec.handle, 0, 1), 128);
    EXPECT_EQ(rec.filled, 128);
    EXPECT_EQ(rec.position, 10);
    // Twelve more reads make 130 bytes in all. The last one crosses byte 128 and loads the second
    // buffer, which moves DOS to 256.
    for (int i = 0; i < 12; i++) ASSERT_EQ(file_read(buf, 10, &rec), 10);
    EXPECT_EQ(fh_seek(rec.handle, 0, 1), 256);
    EXPECT_EQ(file_close(&rec), 0);
}

// 2048 bytes unless the heap refuses; then half as much, down to 64.
TEST_F(RecordTest, BufferHalvesWhenTheHeapRefuses)
{
    // A limit of 0 means no limit. With 1500, 2048 bytes are refused and 1024 granted; with 100,
    // the sizes are halved down to 64. With 63 the open fails although 32 bytes would fit, since
    // the halving ends at 64.
    struct Case { size_t limit; int result; uint16_t size; };
    const Case cases[] = {
        {0, 0, 2048}, {2048, 0, 2048}, {2047, 0, 1024}, {1500, 0, 1024}, {1023, 0, 512},
        {300, 0, 256}, {128, 0, 128}, {100, 0, 64}, {64, 0, 64}, {63, -1, 0}, {1, -1, 0},
    };
    put("A.TXT", "abc");
    for (const Case& c : cases) {
        pc::host::set_heap_limit(c.limit);
        FileRec rec = {};
        err_info.code = 0;
        ASSERT_EQ(file_open("C:\\A.TXT", FO_READ | FO_DENY_WRITE, &rec), c.result) << c.limit;
        if (c.result == 0) {
            EXPECT_EQ(rec.buffer_size, c.size) << c.limit;
            EXPECT_EQ(pc::host::heap_in_use(), c.size) << c.limit;
            char buf[3];
            EXPECT_EQ(file_read(buf, 3, &rec), 3);
            EXPECT_EQ(file_close(&rec), 0);
        } else {
            EXPECT_EQ(err_info.code, EC_NO_BUFFER) << c.limit;
            EXPECT_EQ(rec.handle, -1);
            EXPECT_EQ(pc::host::heap_in_use(), 0u);
            // A failed open must also clear the name it had listed for its handle, or the table
            // would show a file that is no longer open.
            for (int h = 0; h <= FH_MAX_HANDLE; h++) EXPECT_EQ(files.open_names[h][0], '\0') << h;
            // The deny-write handle is closed: the file can be written again.
            int w = pc::dos_open("C:\\A.TXT", 0x41);
            EXPECT_GE(w, 0) << c.limit;
            pc::dos_close(w);
        }
    }
}

TEST_F(RecordTest, SetBufferHalvesFromTheSizeAsked)
{
    struct Case { size_t limit; uint16_t ask; uint16_t size; };
    // The halving starts from the size asked, not from a power of two: 100 bytes refused under a
    // limit of 99 become 50. A size below 64 is taken as it is when the heap grants it, as the
    // last case shows with 10.
    const Case cases[] = {
        {0, 32768, 32768}, {40000, 32768, 32768}, {20000, 32768, 16384}, {5000, 32768, 4096},
        {100, 100, 100}, {99, 100, 50}, {0, 64, 64}, {0, 10, 10},
    };
    put("A.TXT", pattern(5000));
    for (const Case& c : cases) {
        // Lifts the limit of the previous case first, so that the open gets its default buffer and
        // only file_set_buffer meets the limit under test.
        pc::host::set_heap_limit(0);
        FileRec rec = {};
        ASSERT_EQ(file_open("C:\\A.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
        pc::host::set_heap_limit(c.limit);
        ASSERT_EQ(file_set_buffer(&rec, c.ask), 0) << c.limit << " " << c.ask;
        EXPECT_EQ(rec.buffer_size, c.size) << c.limit << " " << c.ask;
        EXPECT_EQ(files.handle_buffers[rec.handle], rec.buffer);
        EXPECT_EQ(pc::host::heap_in_use(), c.size);
        std::vector<char> buf(5000);
        EXPECT_EQ(file_read(buf.data(), 5000, &rec), 5000);
        EXPECT_EQ(std::string(buf.data(), 5000), pattern(5000));
        EXPECT_EQ(file_close(&rec), 0);
    }
}

TEST_F(RecordTest, SetBufferWritesHeldBytesFirst)
{
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\OUT.TXT", FO_WRITE | FO_CREATE, &rec), 0);
    EXPECT_EQ(file_write("held", 4, &rec), 0);
    // The four bytes are still in the record's buffer and DOS has seen none of them. Changing the
    // buffer has to write them out first, or they would go with the old one.
    EXPECT_EQ(size_of("C:\\OUT.TXT"), 0);
    ASSERT_EQ(file_set_buffer(&rec, 32768), 0);
    EXPECT_EQ(get("C:\\OUT.TXT"), "held");
    EXPECT_EQ(file_set_buffer(&rec, 32768), 0) << "same size: nothing to do";
    EXPECT_EQ(file_write("more", 4, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\OUT.TXT"), "heldmore");
}

// With no buffer at all the handle is closed and the record lets go of its number, as a
// failed file_open does: every read and write fails without touching memory, and neither
// closing it nor duplicating its handle reaches the file that gets the number next.
TEST_F(RecordTest, SetBufferThatFindsNoMemory)
{
    put("A.TXT", "abc");
    put("B.TXT", "second");
    FileRec a = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READWRITE | FO_DENY_ALL, &a), 0);
    int h = a.handle;
    // Too little for even a 64-byte buffer, so every size that is tried gets refused.
    pc::host::set_heap_limit(32);
    EXPECT_EQ(file_set_buffer(&a, 32768), -1);
    EXPECT_EQ(err_info.code, EC_NO_BUFFER);
    EXPECT_EQ(a.handle, -1);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(files.handle_buffers[h], nullptr);
    EXPECT_EQ(files.open_names[h][0], '\0');
    EXPECT_EQ(pc::host::heap_in_use(), 0u);
    char buf[8];
    EXPECT_EQ(file_read(buf, 3, &a), -1);
    EXPECT_EQ(file_write("x", 1, &a), -1);
    EXPECT_EQ(file_set_buffer(&a, 2048), -1);
    // Flushing returns 0 where reading and writing return -1: the record holds no bytes, so there
    // is nothing that could fail to be written.
    EXPECT_EQ(file_flush(&a), 0);

    // The number goes to the next file opened; closing the old record leaves it alone.
    pc::host::set_heap_limit(0);
    FileRec b = {};
    ASSERT_EQ(file_open("C:\\B.TXT", FO_READ | FO_DENY_NONE, &b), 0);
    // DOS gives out the lowest free handle, so B.TXT gets the number A.TXT had. The checks below
    // mean something only if the two are equal, hence the ASSERT.
    ASSERT_EQ(b.handle, h);
    // FO_DUP takes the handle to duplicate from the record itself. The copy carries -1 and is
    // refused; with the old number still in it, it would get a second handle to B.TXT.
    FileRec dup = a;
    EXPECT_EQ(file_open(nullptr, FO_DUP, &dup), -1) << "a duplicate of B.TXT's handle";
    EXPECT_EQ(file_close(&a), 0);
    EXPECT_EQ(a.handle, -1);
    EXPECT_EQ(files.handle_buffers[h], b.buffer);
    EXPECT_EQ(file_read(buf, 6, &b), 6);
    EXPECT_EQ(std::string(buf, 6), "second");
    EXPECT_EQ(file_close(&b), 0);
}

TEST_F(RecordTest, SetBufferRefusesASizeOfZero)
{
    put("A.TXT", "abc");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READ, &rec), 0);
    // A refused size leaves the record open with its old buffer, unlike a lack of memory, which
    // closes the handle.
    EXPECT_EQ(file_set_buffer(&rec, 0), -1);
    EXPECT_EQ(rec.buffer_size, FILE_DEFAULT_BUFFER);
    char buf[3];
    EXPECT_EQ(file_read(buf, 3, &rec), 3);
    EXPECT_EQ(file_close(&rec), 0);
}

// DOS sees only whole buffers: the file grows by 64 bytes at a time until the close.
TEST_F(RecordTest, WriteHoldsBytesUntilTheBufferIsFull)
{
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\OUT.TXT", FO_WRITE | FO_CREATE, &rec), 0);
    ASSERT_EQ(file_set_buffer(&rec, 64), 0);
    std::string content = pattern(200);
    struct Step { size_t bytes; long on_disk; };
    // 30 and 34 bytes fill the buffer exactly, yet nothing is written until the 65th byte needs
    // room; then 64 reach the disk. 63 more fill it again, and the next byte brings the file to
    // 128. The last 71 make 200, of which 192 are written and 8 wait for the close.
    const Step steps[] = {{30, 0}, {34, 0}, {1, 64}, {63, 64}, {1, 128}, {71, 192}};
    size_t at = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(file_write(content.data() + at, (uint16_t)s.bytes, &rec), 0);
        at += s.bytes;
        EXPECT_EQ(size_of("C:\\OUT.TXT"), s.on_disk) << at;
    }
    ASSERT_EQ(at, 200u);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\OUT.TXT"), content);
}

TEST_F(RecordTest, WriteDropsUnreadReadAhead)
{
    put("A.TXT", "0123456789");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READWRITE, &rec), 0);
    char buf[3];
    ASSERT_EQ(file_read(buf, 3, &rec), 3);
    // The read of 3 bytes had taken all 10 into the buffer, so DOS stands at the end. The write
    // drops the read-ahead without seeking back, and "X" lands at offset 10, not at 3. A caller
    // that wants to write where it stopped reading has to seek itself.
    EXPECT_EQ(file_write("X", 1, &rec), 0);
    EXPECT_EQ(rec.position, 1);
    EXPECT_EQ(rec.filled, 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\A.TXT"), "0123456789X");
}

TEST_F(RecordTest, FlushWritesHeldBytesAndDropsReadAhead)
{
    put("A.TXT", "0123456789");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READWRITE, &rec), 0);
    EXPECT_EQ(file_write("ab", 2, &rec), 0);
    EXPECT_EQ(file_flush(&rec), 0);
    EXPECT_EQ(get("C:\\A.TXT"), "ab23456789");
    EXPECT_EQ(rec.flags, FO_READWRITE);
    char buf[4];
    // The flush left DOS at offset 2, just behind "ab", so the read goes on from there. Its refill
    // takes the remaining 8 bytes and moves DOS to the end of the file.
    ASSERT_EQ(file_read(buf, 4, &rec), 4);
    EXPECT_EQ(std::string(buf, 4), "2345");
    // Sets the end flag by hand so that the flush is certain to have one to clear.
    rec.flags |= FR_EOF;
    EXPECT_EQ(file_flush(&rec), 0);
    EXPECT_EQ(rec.flags, FO_READWRITE);
    EXPECT_EQ(rec.position, 0);
    EXPECT_EQ(rec.filled, 0);
    // The flush discarded the unread "6789" without moving DOS back, so the refill gets nothing
    // and returns -1.
    EXPECT_EQ(file_read(buf, 4, &rec), -1) << "the DOS position stayed at the end";
    EXPECT_EQ(file_close(&rec), 0);
}

TEST_F(RecordTest, FlushAndCloseReportAFullDisk)
{
    put("A.TXT", "");
    put("B.TXT", "");
    FileRec a = {}, b = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_WRITE, &a), 0);
    ASSERT_EQ(file_open("C:\\B.TXT", FO_WRITE, &b), 0);
    EXPECT_EQ(file_write("abc", 3, &a), 0);
    EXPECT_EQ(file_write("abc", 3, &b), 0);
    // The cap comes after the writes, which succeeded because their bytes only went into the
    // buffers. The full disk is noticed when they are written out: by the flush for a, by the
    // close for b. A caller that ignores the result of file_close can thus lose data unnoticed.
    pc::host::set_free_cap('C', 0);
    uint32_t t0 = ticks();
    EXPECT_EQ(file_flush(&a), -1);
    EXPECT_EQ(err_info.code, EC_SHORT_WRITE);
    EXPECT_EQ(a.flags & FR_DIRTY, 0) << "the held bytes are dropped";
    EXPECT_EQ(file_close(&a), 0) << "nothing left to write";
    EXPECT_EQ(file_close(&b), -1);
    // The close reports the failure but still clears the record and frees the buffer, so it need
    // not be repeated.
    EXPECT_EQ(b.handle, 0);
    // A full disk is reported at once, without the waits that a sharing violation gets.
    EXPECT_EQ(ticks() - t0, 0u);
    EXPECT_EQ(pc::host::heap_in_use(), 0u);
}

TEST_F(RecordTest, WriteOfAFullBufferThatFails)
{
    put("A.TXT", "");
    FileRec rec = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_WRITE, &rec), 0);
    ASSERT_EQ(file_set_buffer(&rec, 64), 0);
    pc::host::set_free_cap('C', 0);
    std::string content = pattern(100);
    // 64 of the 100 bytes fill the buffer; making room for the rest forces the write that fails,
    // so the error comes from file_write itself, before any flush or close.
    EXPECT_EQ(file_write(content.data(), 100, &rec), -1);
    EXPECT_EQ(err_info.code, EC_SHORT_WRITE);
    EXPECT_EQ(file_close(&rec), -1);
}

TEST_F(RecordTest, AppendCutsTheEndMarkAndWritesAfterTheText)
{
    put("LOG.TXT", "line one\r\n\x1a");
    FileRec rec = {};
    // 0x1A is the Ctrl-Z that DOS programs put at the end of a text file. Left in place, it would
    // hide the appended line from readers that stop at the mark.
    ASSERT_EQ(file_open("C:\\LOG.TXT", FO_READWRITE | FO_APPEND | FO_DENY_WRITE, &rec), 0);
    EXPECT_EQ(file_write("line two\r\n", 10, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\LOG.TXT"), "line one\r\nline two\r\n");

    // Finding the mark needs a read: with write access alone it stays, and the new
    // text goes after it.
    put("W.TXT", "text\x1a");
    ASSERT_EQ(file_open("C:\\W.TXT", FO_WRITE | FO_APPEND, &rec), 0);
    EXPECT_EQ(file_write("more", 4, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\W.TXT"), "text\x1amore");

    // Appending to a missing file creates it, as plain write access does.
    ASSERT_EQ(file_open("C:\\NEW.LOG", FO_WRITE | FO_APPEND, &rec), 0);
    EXPECT_EQ(file_write("first", 5, &rec), 0);
    EXPECT_EQ(file_close(&rec), 0);
    EXPECT_EQ(get("C:\\NEW.LOG"), "first");
}

TEST_F(RecordTest, DupGivesTheRecordAHandleOfItsOwn)
{
    put("A.TXT", "0123456789");
    FileRec a = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READ | FO_DENY_NONE, &a), 0);
    FileRec b = {};
    // For a duplicate the name is null and the record brings the open handle in; file_open
    // replaces it with the new number and gives the record a buffer of its own.
    b.handle = a.handle;
    ASSERT_EQ(file_open(nullptr, FO_DUP | FO_READ, &b), 0);
    EXPECT_NE(b.handle, a.handle);
    EXPECT_NE(b.buffer, a.buffer);
    EXPECT_STREQ(files.open_names[b.handle], "C:\\A.TXT");
    EXPECT_EQ(files.handle_buffers[b.handle], b.buffer);
    EXPECT_EQ(file_close(&a), 0);
    char buf[10];
    // DOS duplicates share one file position. Nothing was read through a, so b still starts at
    // offset 0 and gets all 10 bytes, even with a closed.
    EXPECT_EQ(file_read(buf, 10, &b), 10);
    EXPECT_EQ(file_close(&b), 0);

    FileRec bad = {};
    // A number inside the table's range that belongs to no open file, so DOS is the one to refuse
    // it.
    bad.handle = FH_MAX_HANDLE - 2;
    EXPECT_EQ(file_open(nullptr, FO_DUP, &bad), -1);
    EXPECT_EQ(bad.handle, -1);
    EXPECT_EQ(err_info.code, pc::DE_BAD_HANDLE);
}

TEST_F(RecordTest, FreeBuffersReleasesMemoryOnly)
{
    put("A.TXT", "abc");
    FileRec a = {}, b = {};
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READ | FO_DENY_NONE, &a), 0);
    ASSERT_EQ(file_open("C:\\B.TXT", FO_WRITE, &b), 0);
    EXPECT_EQ(file_write("held", 4, &b), 0);
    // The buffers are freed through the table in files, and the records do not learn of it: they
    // stay byte for byte the same, with pointers to freed memory. After file_free_buffers a record
    // may only be closed, not read or written, which is why the check below reads through DOS
    // directly.
    FileRec a_before = a, b_before = b;
    file_free_buffers();
    EXPECT_EQ(pc::host::heap_in_use(), 0u);
    for (int h = 0; h <= FH_MAX_HANDLE; h++) EXPECT_EQ(files.handle_buffers[h], nullptr);
    EXPECT_EQ(memcmp(&a, &a_before, sizeof a), 0);
    EXPECT_EQ(memcmp(&b, &b_before, sizeof b), 0);
    EXPECT_STREQ(files.open_names[a.handle], "C:\\A.TXT");
    EXPECT_EQ(size_of("C:\\B.TXT"), 0) << "held bytes are not written";
    char c;
    EXPECT_EQ(pc::dos_read(a.handle, &c, 1), 1) << "handles stay open";
    // A close afterwards finds no buffer listed and frees nothing twice.
    EXPECT_EQ(file_close(&a), 0);
    EXPECT_EQ(file_close(&b), 0);
}

TEST_F(RecordTest, OpenWaitsOutASharingViolation)
{
    put("A.TXT", "abc");
    pc::host::fault_share("C:\\A.TXT", 3);
    FileRec rec = {};
    uint32_t t0 = ticks();
    ASSERT_EQ(file_open("C:\\A.TXT", FO_READ | FO_DENY_NONE, &rec), 0);
    // The plain open, then the retry protocol from a fresh try: two failures in it.
    EXPECT_EQ(ticks() - t0, 2u * 4);
    EXPECT_EQ(file_close(&rec), 0);
}

// A file held deny-all elsewhere: the plain open and nine tries of the protocol fail,
// and a writer does not take the file for missing and replace it.
TEST_F(RecordTest, OpenGivesUpOnASharingViolationThatStays)
{
    put("A.TXT", "keep me");
    // Mode 0x12 is read and write access that denies everything to others. The holder stays open
    // through both rounds, so no retry can succeed.
    int holder = pc::dos_open("C:\\A.TXT", 0x12);
    ASSERT_GE(holder, 0);
    for (uint16_t mode : {FO_READ | FO_DENY_NONE, FO_WRITE | FO_DENY_NONE}) {
        FileRec rec = {};
        uint32_t t0 = ticks();
        EXPECT_EQ(file_open("C:\\A.TXT", mode, &rec), -1) << mode;
        EXPECT_EQ(err_info.code, pc::DE_SHARING);
        EXPECT_EQ(rec.handle, -1);
        // The sum is 73 ticks for both modes: a writer gives up after the same time as a reader
        // and spends none on trying to create the file.
        EXPECT_EQ(ticks() - t0, 8u * 4 + 19 + 22) << mode;
    }
    pc::dos_close(holder);
    EXPECT_EQ(get("C:\\A.TXT"), "keep me");
}

// GLEANER's copy: source read deny-none, target created, 32 KB buffers, 1024-byte pieces.
TEST_F(RecordTest, CopyInPieces)
{
    std::string content = pattern(100000);
    put("SRC.BIN", content);
    FileRec src = {}, dst = {};
    ASSERT_EQ(file_open("C:\\SRC.BIN", 0x40, &src), 0);
    ASSERT_EQ(file_open("C:\\DST.BIN", 0x09, &dst), 0);
    ASSERT_EQ(file_set_buffer(&src, 32768), 0);
    ASSERT_EQ(file_set_buffer(&dst, 32768), 0);
    char piece[1024];
    int n;
    // 97 whole pieces and one of 672 bytes make up the 100000. The loop ends on 0 and on -1 alike,
    // so n is checked after it. The 32 KB buffer is filled three times and then gets 1696 bytes,
    // and that short refill is what makes the last result 0.
    while ((n = file_read(piece, sizeof piece, &src)) > 0)
        ASSERT_EQ(file_write(piece, (uint16_t)n, &dst), 0);
    EXPECT_EQ(n, 0) << "the last piece was short, so the end was already known";
    EXPECT_EQ(file_close(&src), 0);
    // The last 1696 bytes are still held in the buffer and reach the disk only here, so the result
    // of this close is part of the copy.
    EXPECT_EQ(file_close(&dst), 0);
    EXPECT_EQ(get("C:\\DST.BIN"), content);
}
