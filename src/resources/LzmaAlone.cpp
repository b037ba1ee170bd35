/*
 * Converts between plain data and LZMA alone files with liblzma, from memory or from disk. Pump is
 * the shared engine: it draws input through a refill object, runs the codec and hands each
 * produced chunk to a sink that appends to a vector or writes to an AtomicOutput. Decoding first
 * looks at the 13-byte header, since a declared size of zero bypasses the codec. Encoding does the
 * reverse at the end, patching the real length into a header the codec has already written. File
 * results appear under their final name only through Commit, so each early return before it drops
 * the output.
 */
#include "src/resources/LzmaAlone.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

namespace LzmaAlone {
namespace fs = std::filesystem;

namespace {

// Large enough that the codec, not the call overhead, sets the pace.
constexpr std::size_t kChunkSize = std::size_t(1) << 20;

// LZMA_BUF_ERROR means liblzma could make no progress. Pump offers a full chunk of output space on
// each round, so the thing that ran out is the input.
std::string DescribeCodecError(lzma_ret code) {
    switch (code) {
        case LZMA_MEM_ERROR:
            return "out of memory";
        case LZMA_MEMLIMIT_ERROR:
            return "dictionary too large";
        case LZMA_FORMAT_ERROR:
            return "not an LZMA alone file";
        case LZMA_OPTIONS_ERROR:
            return "unsupported coder properties";
        case LZMA_DATA_ERROR:
            return "corrupt compressed data";
        case LZMA_BUF_ERROR:
            return "compressed data ends too early";
        default:
            return "codec error " + std::to_string(int(code));
    }
}

// Reads errno at the time of the call, so call it before other library calls can overwrite the
// value.
std::string SystemError(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

/// Frees the codec's memory on every path out.
struct Codec {
    // The initializer also makes lzma_end valid on a stream whose coder was never started, as
    // happens when StartDecoder or StartEncoder fails.
    lzma_stream stream = LZMA_STREAM_INIT;
    Codec() = default;
    // A copy would share liblzma's internal state, and both destructors would free it.
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
    ~Codec() { lzma_end(&stream); }
};

// The result of fclose is dropped here, which is fine for inputs and abandoned outputs; Commit
// closes the file itself because it needs that result.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// An output written under a temporary name beside its final one; Commit renames it into place,
/// and anything not committed is removed, so readers never see half a file.
class AtomicOutput {
  public:
    explicit AtomicOutput(fs::path target) : target_(std::move(target)) {}
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    // A non-empty temp_ marks a file still to be removed. Commit empties it on success, and leaves
    // it set when the write or rename fails so that the removal happens here.
    ~AtomicOutput() {
        file_.reset();
        if (!temp_.empty()) {
            std::error_code ignored;
            fs::remove(temp_, ignored);
        }
    }

    Result Open() {
        // A path such as "out/" has a folder but no file name, and would otherwise turn into a
        // temporary file inside that folder.
        if (target_.filename().empty()) return {false, "no output file name given"};
        std::error_code ec;
        fs::path folder = target_.parent_path();
        // A failure here is not reported on its own: the open below then fails and gives the
        // reason.
        if (!folder.empty()) fs::create_directories(folder, ec);
        static std::atomic<unsigned> counter{0};
        // Unique per process and call: the decoder thread and a caller may write at the same time.
        temp_ = target_;
        // For target "a.bin", process 4242 and first call this gives "a.bin.4242-0.part". Staying
        // in the target's folder keeps the later rename within one file system.
        temp_ += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
        // Never through a link left in the temporary file's place.
        int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // From here the FILE owns the descriptor; it is closed by hand only when fdopen
            // refused it.
            file_.reset(::fdopen(fd, "wb"));
            if (!file_) ::close(fd);
        }
        if (!file_) {
            std::string error = SystemError("cannot create", temp_);
            temp_.clear();
            return {false, error};
        }
        return {true, {}};
    }

    std::FILE* File() const { return file_.get(); }

    // Needs a successful Open. Data may still sit in the stdio buffer after a true result, so a
    // full disk can show up as late as Commit.
    bool Write(const std::uint8_t* data, std::size_t size) {
        return std::fwrite(data, 1, size, file_.get()) == size;
    }

    // Call at most once after a successful Open: release() leaves file_ null, and the handle is
    // closed here whatever the outcome.
    Result Commit() {
        std::FILE* file = file_.release();
        bool written = std::fflush(file) == 0 && !std::ferror(file);
        // fclose stands first so that it runs even when the flush failed; the other order would
        // leak the handle.
        written = (std::fclose(file) == 0) && written;
        if (!written) return {false, SystemError("cannot write", temp_)};
        std::error_code ec;
        // Rename replaces an existing target in one step, so a reader opens either the old file or
        // the complete new one.
        fs::rename(temp_, target_, ec);
        if (ec) return {false, "cannot move into place " + target_.string() + ": " + ec.message()};
        temp_.clear();
        return {true, {}};
    }

  private:
    fs::path target_;
    fs::path temp_;
    FilePtr file_;
};

/// Runs the codec until its stream ends. `refill` is asked for input whenever the codec has used
/// all it was given and returns false on a read error; `sink` takes each produced chunk.
template <class Refill, class Sink>
Result Pump(lzma_stream& stream, lzma_action action, Refill&& refill, Sink&& sink,
            const std::atomic<bool>* cancel) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    for (;;) {
        // Once the action is LZMA_FINISH, no refill happens: liblzma requires that the action
        // stays the same and that no input is added from then on.
        if (stream.avail_in == 0 && action == LZMA_RUN && !refill(stream, action))
            return {false, "cannot read input"};
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        lzma_ret code = lzma_code(&stream, action);
        std::size_t produced = chunk.size() - stream.avail_out;
        // Output goes to the sink before the code is judged, because the call that returns
        // LZMA_STREAM_END may also have produced the last bytes.
        if (produced > 0 && !sink(chunk.data(), produced)) return {false, "cannot write output"};
        if (code == LZMA_STREAM_END) return {true, {}};
        if (code != LZMA_OK) return {false, DescribeCodecError(code)};
        // Relaxed order is enough, as the flag guards no other data. The check comes after the end
        // test, so a stream that has just finished still counts as done.
        if (cancel && cancel->load(std::memory_order_relaxed)) return {false, "cancelled"};
    }
}

/// Input from a whole buffer: handed over at once, so the codec can finish on it.
struct BufferInput {
    // Callers pair this with LZMA_FINISH, for which Pump skips refilling; it exists to satisfy the
    // template.
    bool operator()(lzma_stream&, lzma_action&) const { return true; }
};

/// Input from an open file, read in chunks; the codec is told to finish at end of file.
class FileInput {
  public:
    explicit FileInput(std::FILE* file) : file_(file), buffer_(kChunkSize) {}
    bool operator()(lzma_stream& stream, lzma_action& action) {
        std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        // A short read means end of file or an error, and only ferror tells which. A file of
        // exactly 1 MiB fills the first read, then a second read of 0 bytes switches to
        // LZMA_FINISH.
        if (got < buffer_.size()) {
            if (std::ferror(file_)) return false;
            action = LZMA_FINISH;
        }
        stream.next_in = buffer_.data();
        stream.avail_in = got;
        read_ += got;
        return true;
    }
    std::uint64_t BytesRead() const { return read_; }

  private:
    std::FILE* file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t read_ = 0;
};

// Leaves 16 MiB above a 64 MiB dictionary for the decoder's other state. The limit is applied once
// the header has been parsed, so an excessive dictionary fails in Pump, not in StartDecoder.
constexpr std::uint64_t kDecoderMemoryLimit = 80ull << 20;

Result StartDecoder(Codec& codec) {
    // The dictionary size comes from the file: a header may claim up to 4 GiB, which the decoder
    // would allocate. Bundles are packed with 8 MiB; no encoder preset goes past 64 MiB.
    lzma_ret code = lzma_alone_decoder(&codec.stream, kDecoderMemoryLimit);
    if (code != LZMA_OK) return {false, DescribeCodecError(code)};
    return {true, {}};
}

Result StartEncoder(Codec& codec) {
    lzma_options_lzma options;
    // This liblzma call returns true on failure, unlike the lzma_ret functions around it.
    if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) return {false, "no default coder properties"};
    lzma_ret code = lzma_alone_encoder(&codec.stream, &options);
    if (code != LZMA_OK) return {false, DescribeCodecError(code)};
    return {true, {}};
}

/// A header that declares no content needs no stream at all: decoders of the format stop before
/// reading one. Only the properties are judged, as the codec would.
bool DeclaresEmpty(std::span<const std::uint8_t> bytes, Result& invalid) {
    // Input too short for a header yields false, leaving the caller or the codec to report it.
    // `invalid` is written only on failure, so callers must pass it in as ok.
    std::optional<Header> header = ReadHeader(bytes);
    if (!header || header->uncompressedSize != 0) return false;
    // With lc up to 8 and lp and pb up to 4, the largest packed value is (4 * 5 + 4) * 9 + 8 =
    // 224, so 225 and above name no valid combination.
    if (header->properties >= 9 * 5 * 5) invalid = {false, DescribeCodecError(LZMA_OPTIONS_ERROR)};
    return true;
}

void PutLittleEndian64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

}  // namespace

std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    Header header;
    header.properties = bytes[0];
    // Each byte is widened before the shift, and the fields start at zero. Bytes 00 00 80 00 give
    // 0x00800000, an 8 MiB dictionary.
    for (int i = 0; i < 4; ++i) header.dictionarySize |= std::uint32_t(bytes[1 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) header.uncompressedSize |= std::uint64_t(bytes[5 + i]) << (8 * i);
    return header;
}

Result DecodeToFile(std::span<const std::uint8_t> bytes, const fs::path& outFile,
                    const std::atomic<bool>* cancel, OutputLimit limit) {
    if (bytes.size() < kHeaderSize) return {false, "shorter than the 13-byte header"};
    // An exact size can only tighten the cap: exactBytes 100 with maxBytes 1 GiB gives 100. The
    // header is checked against it before any folder or file is created.
    std::uint64_t most = limit.exactBytes ? std::min(*limit.exactBytes, limit.maxBytes) : limit.maxBytes;
    std::uint64_t declared = ReadHeader(bytes)->uncompressedSize;
    if (declared != kUnknownSize) {
        if (limit.exactBytes && declared != *limit.exactBytes)
            return {false,
                    fmt::format("the header declares {0} bytes, {1} expected", declared, *limit.exactBytes)};
        if (declared > most)
            return {false, fmt::format("the header declares {0} bytes, more than {1}", declared, most)};
    }
    Result invalid{true, {}};
    bool empty = DeclaresEmpty(bytes, invalid);
    if (!invalid) return invalid;
    Codec codec;
    if (Result started = StartDecoder(codec); !started) return started;
    AtomicOutput output(outFile);
    if (Result opened = output.Open(); !opened) return opened;
    std::uint64_t written = 0;
    if (!empty) {
        codec.stream.next_in = bytes.data();
        codec.stream.avail_in = bytes.size();
        bool tooLong = false;
        Result pumped = Pump(
            codec.stream, LZMA_FINISH, BufferInput{},
            [&](const std::uint8_t* data, std::size_t size) {
                // Counted before writing, so the chunk that crosses the limit is not written. With
                // a limit of 1.5 MiB, a second full chunk brings the count to 2 MiB and stops the
                // decode.
                written += size;
                if (written > most) {
                    tooLong = true;
                    return false;
                }
                return output.Write(data, size);
            },
            cancel);
        // Must be tested before `pumped`, since Pump reports any refusing sink as "cannot write
        // output".
        if (tooLong) return {false, fmt::format("the output exceeds {0} bytes", most)};
        if (!pumped) return pumped;
    }
    // Catches what the header check cannot: a header with an unknown size, or a stream that ends
    // with a different length than declared.
    if (limit.exactBytes && written != *limit.exactBytes)
        return {false, fmt::format("decoded {0} bytes, {1} expected", written, *limit.exactBytes)};
    return output.Commit();
}

Result DecodeFile(const fs::path& inFile, const fs::path& outFile) {
    FilePtr input(std::fopen(inFile.c_str(), "rb"));
    if (!input) return {false, SystemError("cannot open", inFile)};
    std::uint8_t head[kHeaderSize];
    std::size_t headSize = std::fread(head, 1, sizeof head, input.get());
    Result invalid{true, {}};
    bool empty = DeclaresEmpty(std::span(head, headSize), invalid);
    if (!invalid) return invalid;
    // The codec needs the header too, so reading starts over. Rewind also clears the end-of-file
    // mark that a very short file has set.
    std::rewind(input.get());
    Codec codec;
    if (Result started = StartDecoder(codec); !started) return started;
    AtomicOutput output(outFile);
    if (Result opened = output.Open(); !opened) return opened;
    if (empty) return output.Commit();
    FileInput reader(input.get());
    Result pumped = Pump(
        codec.stream, LZMA_RUN, reader,
        [&](const std::uint8_t* data, std::size_t size) { return output.Write(data, size); }, nullptr);
    if (!pumped) return pumped;
    return output.Commit();
}

// `bytes` must not view `out`, which is cleared first. After a failure `out` may hold the part
// decoded so far.
Result DecodeBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    out.clear();
    if (bytes.size() < kHeaderSize) return {false, "shorter than the 13-byte header"};
    Result invalid{true, {}};
    // `invalid` is the answer either way: still ok for an empty file, or the error about its
    // properties.
    if (DeclaresEmpty(bytes, invalid)) return invalid;
    Codec codec;
    if (Result started = StartDecoder(codec); !started) return started;
    codec.stream.next_in = bytes.data();
    codec.stream.avail_in = bytes.size();
    return Pump(
        codec.stream, LZMA_FINISH, BufferInput{},
        [&](const std::uint8_t* data, std::size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        },
        nullptr);
}

Result EncodeFile(const fs::path& inFile, const fs::path& outFile) {
    FilePtr input(std::fopen(inFile.c_str(), "rb"));
    if (!input) return {false, SystemError("cannot open", inFile)};
    Codec codec;
    if (Result started = StartEncoder(codec); !started) return started;
    AtomicOutput output(outFile);
    if (Result opened = output.Open(); !opened) return opened;
    // Handed to Pump as an lvalue, so this same object does the reading and its byte count is
    // valid afterwards.
    FileInput reader(input.get());
    Result pumped = Pump(
        codec.stream, LZMA_RUN, reader,
        [&](const std::uint8_t* data, std::size_t size) { return output.Write(data, size); }, nullptr);
    if (!pumped) return pumped;
    // The encoder leaves the size unknown; the format's readers expect the real length there.
    std::uint8_t size[8];
    // An input of 300 bytes is stored as 2C 01 followed by six zero bytes, whatever the host's
    // byte order.
    PutLittleEndian64(size, reader.BytesRead());
    // Offset 5 skips one properties byte and four dictionary bytes. This has to precede Commit,
    // which closes the file.
    if (std::fseek(output.File(), 5, SEEK_SET) != 0 || !output.Write(size, sizeof size))
        return {false, SystemError("cannot write", outFile)};
    return output.Commit();
}

Result EncodeBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    out.clear();
    Codec codec;
    if (Result started = StartEncoder(codec); !started) return started;
    codec.stream.next_in = bytes.data();
    codec.stream.avail_in = bytes.size();
    Result pumped = Pump(
        codec.stream, LZMA_FINISH, BufferInput{},
        [&](const std::uint8_t* data, std::size_t size) {
            out.insert(out.end(), data, data + size);
            return true;
        },
        nullptr);
    if (!pumped) return pumped;
    // The patch below overwrites bytes 5 to 12 in place, so the whole header must be there.
    if (out.size() < kHeaderSize) return {false, "encoder wrote no header"};
    PutLittleEndian64(out.data() + 5, bytes.size());
    return {true, {}};
}

}  // namespace LzmaAlone
