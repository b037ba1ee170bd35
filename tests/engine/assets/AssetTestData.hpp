/*
 * Builds asset files byte by byte, so tests know the exact contents and need no files on disk. The
 * small integer writers append to a string in a fixed byte order, and the PNG, WAV and Ogg
 * builders put their headers together from them. PNG uses big-endian numbers, the other two
 * little-endian.
 */
#pragma once
// Small, valid asset files made in memory: PNG images, WAV and Ogg Vorbis headers.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assettest {

inline void PutU32BE(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}
inline void PutU32LE(std::string& s, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) s += char((v >> shift) & 0xFF);
}
inline void PutU16LE(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
inline void PutU64LE(std::string& s, std::uint64_t v) {
    for (int shift = 0; shift < 64; shift += 8) s += char((v >> shift) & 0xFF);
}

/// An RGBA PNG of the given size; pixel (x, y) is (x, y, 7, 255).
inline std::string Png(int width, int height) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // PNG puts a filter byte before each row, so a row takes 1 + 4 * width bytes.
        raw += char(0);  // no filter
        for (int x = 0; x < width; ++x) raw += {char(x), char(y), char(7), char(255)};
    }
    // compressBound gives the worst case; compress then sets `size` to the bytes really used, and
    // the buffer is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    // The length counts the data alone, while the CRC covers the four type letters and the data.
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        PutU32BE(out, std::uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        PutU32BE(out,
                 std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutU32BE(header, std::uint32_t(width));
    PutU32BE(header, std::uint32_t(height));
    header += {char(8), char(6), char(0), char(0), char(0)};
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

/// 16-bit PCM WAV holding `samples` frames of silence.
inline std::string Wav(int channels, int rate, int samples) {
    std::string data(std::size_t(samples) * channels * 2, '\0');
    std::string wav = "RIFF";
    // The 36 covers what follows this field before the samples: 4 + 24 for the format chunk + 8.
    // For 4000 mono frames the data is 8000 bytes and the field 8036.
    PutU32LE(wav, std::uint32_t(36 + data.size()));
    wav += "WAVEfmt ";
    PutU32LE(wav, 16);
    PutU16LE(wav, 1);
    PutU16LE(wav, std::uint16_t(channels));
    PutU32LE(wav, std::uint32_t(rate));
    PutU32LE(wav, std::uint32_t(rate * channels * 2));
    PutU16LE(wav, std::uint16_t(channels * 2));
    PutU16LE(wav, 16);
    wav += "data";
    PutU32LE(wav, std::uint32_t(data.size()));
    return wav + data;
}

/// The first and last pages of an Ogg Vorbis stream whose last granule is `samples`.
inline std::string Ogg(int channels, int rate, std::uint64_t samples) {
    auto page = [](std::uint8_t flags, std::uint64_t granule, std::uint32_t seq, const std::string& payload) {
        std::string p = "OggS";
        p += char(0);
        p += char(flags);
        PutU64LE(p, granule);
        PutU32LE(p, 0x1234);
        PutU32LE(p, seq);
        PutU32LE(p, 0);  // checksum: not checked by the header reader
        // One segment byte holds the payload's size, so a payload must stay under 255 bytes; the
        // id packet has 30.
        p += char(payload.empty() ? 0 : 1);
        if (!payload.empty()) p += char(payload.size());
        return p + payload;
    };
    std::string id = "\x01vorbis";
    PutU32LE(id, 0);
    id += char(channels);
    PutU32LE(id, std::uint32_t(rate));
    id += std::string(12, '\0');
    id += char(0xB8);
    id += char(1);
    // Flag 2 marks the first page and 4 the last. The filler between them means the end page does
    // not directly follow the first.
    return page(2, 0, 0, id) + std::string(100, 'x') + page(4, samples, 1, "");
}

}  // namespace assettest
