#pragma once
// A form for POST requests: named text fields and binary parts. With text fields only it is sent
// as application/x-www-form-urlencoded; with any binary part, as multipart/form-data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class WebForm {
  public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    void AddField(std::string name, std::string value);
    void AddField(std::string name, int value);
    /// An empty file name becomes "file.dat", an empty MIME type "application/octet-stream".
    void AddBinaryData(std::string fieldName, std::span<const std::uint8_t> contents,
                       std::string fileName = {}, std::string mimeType = {});
    void AddBinaryData(std::string fieldName, std::string_view contents, std::string fileName = {},
                       std::string mimeType = {});

    bool IsMultipart() const { return multipart_; }
    bool Empty() const { return parts_.empty(); }

    /// The encoded body, exactly as it goes on the wire.
    std::string data() const;
    /// The form's own headers: its Content-Type (with the multipart boundary).
    Headers headers() const;
    std::string ContentType() const;

    /// application/x-www-form-urlencoded escaping: letters, digits and "-._*" stay, space is '+'.
    static std::string UrlEncode(std::string_view text);

  private:
    struct Part {
        std::string name;
        std::string value;
        std::string fileName;
        std::string mimeType;
        bool binary = false;
    };
    void MakeBoundary() const;

    std::vector<Part> parts_;
    bool multipart_ = false;
    mutable std::string boundary_;  // chosen on first need; renewed if a part contains it
};

}  // namespace eng
