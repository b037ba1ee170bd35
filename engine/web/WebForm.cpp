/*
 * Collects named parts and turns them into a request body with a matching Content-Type. Parts are
 * written in the order they were added, and the first binary part switches the whole form, text
 * fields included, to multipart. ContentType() and data() both go through MakeBoundary(), which
 * keeps the current boundary while no part's value contains it. Header and body therefore agree as
 * long as no part is added between the two calls.
 */
#include "engine/web/WebForm.hpp"

#include <random>

namespace eng {
namespace {

// Names and file names go inside quoted header parameters of a multipart part: quotes and line
// breaks are escaped the way browsers do, so a name cannot end the parameter or add a header.
std::string QuoteSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A MIME type is a single header value: anything from a line break on is dropped.
std::string HeaderSafe(std::string_view text) {
    // Without a line break find_first_of gives npos, and substr(0, npos) keeps the whole text.
    auto end = text.find_first_of("\r\n");
    return std::string(text.substr(0, end));
}

}  // namespace

void WebForm::AddField(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), std::move(value), {}, {}, false});
}

void WebForm::AddField(std::string name, int value) {
    AddField(std::move(name), std::to_string(value));
}

void WebForm::AddBinaryData(std::string fieldName, std::span<const std::uint8_t> contents,
                            std::string fileName, std::string mimeType) {
    AddBinaryData(std::move(fieldName),
                  std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()),
                  std::move(fileName), std::move(mimeType));
}

void WebForm::AddBinaryData(std::string fieldName, std::string_view contents, std::string fileName,
                            std::string mimeType) {
    if (fileName.empty()) fileName = "file.dat";
    if (mimeType.empty()) mimeType = "application/octet-stream";
    // The contents are copied into the part, so the caller's buffer need not outlive this call.
    parts_.push_back(
        Part{std::move(fieldName), std::string(contents), std::move(fileName), std::move(mimeType), true});
    multipart_ = true;
}

std::string WebForm::UrlEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // The bytes are read as unsigned so that c >> 4 stays within 0..15 for bytes above 127. A
    // two-byte UTF-8 character with bytes C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '*';
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void WebForm::MakeBoundary() const {
    auto clashes = [this] {
        for (const auto& part : parts_) {
            if (part.value.find(boundary_) != std::string::npos) return true;
        }
        return false;
    };
    // The empty check comes first because a form without parts has nothing to clash with and would
    // otherwise keep an empty boundary.
    if (!boundary_.empty() && !clashes()) return;
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device device;
    std::mt19937 gen(device());
    // sizeof counts the terminating NUL: 62 characters give 63, and 63 - 2 = 61 is the last valid
    // index, as the distribution includes both ends.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(alphabet)) - 2);
    do {
        boundary_ = "----VorFormBoundary";
        for (int i = 0; i < 24; ++i) boundary_ += alphabet[pick(gen)];
    } while (clashes());
}

std::string WebForm::ContentType() const {
    if (!multipart_) return "application/x-www-form-urlencoded";
    MakeBoundary();
    return "multipart/form-data; boundary=" + boundary_;
}

WebForm::Headers WebForm::headers() const {
    return {{"Content-Type", ContentType()}};
}

std::string WebForm::data() const {
    std::string out;
    if (!multipart_) {
        for (const auto& part : parts_) {
            // Even a part with empty name and value leaves a '=' behind, so out is empty only
            // before the first part.
            if (!out.empty()) out += '&';
            out += UrlEncode(part.name);
            out += '=';
            out += UrlEncode(part.value);
        }
        return out;
    }
    MakeBoundary();
    for (const auto& part : parts_) {
        out += "--" + boundary_ + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + QuoteSafe(part.name) + "\"";
        if (part.binary) {
            out += "; filename=\"" + QuoteSafe(part.fileName) + "\"\r\n";
            out += "Content-Type: " + HeaderSafe(part.mimeType) + "\r\n";
        } else {
            out += "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n";
        }
        // The blank line ends the part's headers; the value follows byte for byte, without
        // escaping.
        out += "\r\n";
        out += part.value;
        out += "\r\n";
    }
    // Two more dashes after the boundary mark the end of the body.
    out += "--" + boundary_ + "--\r\n";
    return out;
}

}  // namespace eng
