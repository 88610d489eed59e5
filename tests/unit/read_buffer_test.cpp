// Reading through a ReadBuffer: small reads served from its buffer, large
// ones straight to the reader's memory, mixed. On a file (openInput), and
// on a socket that hands out a file held in memory a few bytes a read, as
// a pipe or a slow device may, or stops part way.

#include "map16/read_buffer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "harness/test_files.h"
#include "map16/map16.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name
using test::TempDir;
using test::writeFile;

// Reads of every size, small ones that the buffer serves and large ones
// that go straight to the reader's memory, mixed: each byte comes out once
// and in its place.
TEST(OpenInput, HandsOutEachByteOnceWhateverTheReadsSizes) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += static_cast<char>((i * 131 + i / 256) % 251);
    }
    writeFile(dir / "page.bin", bytes);
    std::optional<InputFile> page = openInput((dir / "page.bin").string());
    ASSERT_TRUE(page.has_value());

    std::string got;
    for (const std::size_t size : {std::size_t{5}, std::size_t{40000}, std::size_t{3}, std::size_t{20000},
                                   std::size_t{16384}, std::size_t{100000}}) {
        std::string part(size, '\0');
        page->bytes->read(part.data(), static_cast<std::streamsize>(size));
        got.append(part, 0, static_cast<std::size_t>(page->bytes->gcount()));
    }
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "the bytes read differ from the file's";
}

// A file held in memory, read through the buffer from a socket that a
// thread of the test's own feeds, up to `failsAt`, where the thread closes
// its end as a device that stops would. With a `most`, each read hands out
// one packet of at most that many bytes (the rows' are smaller than any
// read the buffer makes, so no packet is cut); with ANY, a stream that
// hands out as much as it holds.
constexpr std::size_t ANY = std::numeric_limits<std::size_t>::max();

class PacketFile {
public:
    PacketFile(std::string bytes, std::size_t most, std::size_t failsAt) {
        int ends[2];
        if (socketpair(AF_UNIX, (most == ANY ? SOCK_STREAM : SOCK_SEQPACKET) | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "no socket pair";
            return;
        }
        reader_ = File(ends[0]);
        writer_ = std::thread([end = ends[1], bytes = std::move(bytes), most, failsAt] {
            const std::size_t size = std::min(failsAt, bytes.size());
            for (std::size_t at = 0; at < size;) {
                const ssize_t sent = send(end, bytes.data() + at, std::min(most, size - at), MSG_NOSIGNAL);
                if (sent <= 0) {
                    break;
                }
                at += static_cast<std::size_t>(sent);
            }
            close(end);
        });
    }
    PacketFile(const PacketFile&) = delete;
    PacketFile& operator=(const PacketFile&) = delete;
    ~PacketFile() {
        if (writer_.joinable()) {
            writer_.join();
        }
    }

    // The reading end, for the buffer to own; the file keeps feeding it.
    File reader() { return std::move(reader_); }

private:
    File reader_;
    std::thread writer_;
};

struct ReadsCase {
    std::string name;
    std::size_t most;     // bytes a read hands out at most
    std::size_t failsAt;  // where reads stop handing out bytes
};

class ReadBufferReads : public testing::TestWithParam<ReadsCase> {};

// The same reads of every size as above, 100,000 bytes and more: what comes
// out is the file's bytes, each once and in its place, up to where reading
// stops.
TEST_P(ReadBufferReads, HandOutEachByteOnceUpToTheEnd) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes += static_cast<char>((i * 131 + i / 256) % 251);
    }
    PacketFile file(bytes, GetParam().most, GetParam().failsAt);
    BufferedStream<ReadBuffer> stream(file.reader());

    std::string got;
    for (const std::size_t size : {std::size_t{5}, std::size_t{40000}, std::size_t{3}, std::size_t{20000},
                                   std::size_t{16384}, std::size_t{100000}}) {
        std::string part(size, '\0');
        stream.read(part.data(), static_cast<std::streamsize>(size));
        got.append(part, 0, static_cast<std::size_t>(stream.gcount()));
    }
    const std::string expected = bytes.substr(0, std::min(GetParam().failsAt, bytes.size()));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes read differ from the file's";
    EXPECT_TRUE(stream.eof());
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBufferReads,
                         testing::Values(ReadsCase{"WholeReads", ANY, ANY},
                                         // Fewer than a large read asks for, more than a small one.
                                         ReadsCase{"ShortReads", 1000, ANY}, ReadsCase{"OneByteAtATime", 1, ANY},
                                         // Part way through the second read, of 40,000 bytes.
                                         ReadsCase{"ErrorPartWay", ANY, 30000},
                                         ReadsCase{"ErrorPartWayThroughShortReads", 4096, 40006},
                                         ReadsCase{"ErrorBeforeAnyByte", ANY, 0}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
