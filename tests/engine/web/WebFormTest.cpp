/*
 * Checks how form fields and files become a request body and its Content-Type header. Fields alone
 * give a URL-encoded body, and adding binary data switches the form to multipart. The header and
 * the body must name the same boundary, which the form picks so that it does not occur in the
 * content.
 */
#include <gtest/gtest.h>

#include "engine/web/WebForm.hpp"

using eng::WebForm;

// Encoding works byte by byte: a space becomes "+", and a character of three UTF-8 bytes becomes
// three escapes.
TEST(WebFormTest, UrlEncodesLikeBrowsersDo) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"-._*", "-._*"},
        {"a b", "a+b"},
        {"a+b", "a%2Bb"},
        {"a&b=c", "a%26b%3Dc"},
        {"100%", "100%25"},
        {"~/?#", "%7E%2F%3F%23"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WebForm::UrlEncode(c.in), c.out) << c.in;
}

TEST(WebFormTest, FieldsOnlyGiveUrlEncodedBody) {
    WebForm form;
    form.AddField("user name", "Zhang San");
    form.AddField("q", "a&b=c");
    form.AddField("n", 42);
    EXPECT_FALSE(form.IsMultipart());
    EXPECT_EQ(form.data(), "user+name=Zhang+San&q=a%26b%3Dc&n=42");
    ASSERT_EQ(form.headers().size(), 1u);
    EXPECT_EQ(form.headers()[0].first, "Content-Type");
    EXPECT_EQ(form.headers()[0].second, "application/x-www-form-urlencoded");
}

TEST(WebFormTest, BinaryDataMakesMultipartWithSafeNamesAndUnusedBoundary) {
    WebForm form;
    form.AddField("a\"b\r\nX-Injected: 1", "text");
    // The length is given because the data begins with a zero byte, where a plain literal would
    // end.
    std::string blob("\0\x01\r\n--", 6);
    // The quote in the file name is escaped as %22, while the content type is cut at its line
    // break, which leaves "image/png".
    form.AddBinaryData("file", blob, "pic\".png", "image/png\r\nX-Evil: 1");
    // With no file name or type given, the part becomes "file.dat" with application/octet-stream.
    form.AddBinaryData("raw", std::string_view("xyz"));
    ASSERT_TRUE(form.IsMultipart());

    std::string type = form.ContentType();
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
    std::string boundary = type.substr(type.find('=') + 1);
    std::string body = form.data();

    // The boundary opens each of the three parts and closes the body, and appears nowhere else.
    std::size_t count = 0;
    for (auto at = body.find(boundary); at != std::string::npos; at = body.find(boundary, at + 1)) ++count;
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(body.ends_with("--" + boundary + "--\r\n"));

    EXPECT_NE(body.find("name=\"a%22b%0D%0AX-Injected: 1\""), std::string::npos);
    EXPECT_NE(body.find("filename=\"pic%22.png\"\r\nContent-Type: image/png\r\n\r\n" + blob + "\r\n"),
              std::string::npos);
    EXPECT_EQ(body.find("X-Evil"), std::string::npos);
    EXPECT_NE(body.find("filename=\"file.dat\"\r\nContent-Type: application/octet-stream\r\n\r\nxyz\r\n"),
              std::string::npos);
    // Asking twice gives the same encoding.
    EXPECT_EQ(form.data(), body);
    EXPECT_EQ(form.ContentType(), type);
}

TEST(WebFormTest, BoundaryIsRenewedWhenALaterPartContainsIt) {
    WebForm form;
    form.AddBinaryData("a", std::string_view("1"));
    std::string type = form.ContentType();
    std::string boundary = type.substr(type.find('=') + 1);
    // The new part holds the boundary already handed out, so the form must choose another. Callers
    // should therefore read ContentType after the last part has been added.
    form.AddBinaryData("b", "xx" + boundary + "yy");
    std::string renewed = form.ContentType().substr(type.find('=') + 1);
    EXPECT_NE(renewed, boundary);
    EXPECT_EQ(form.data().find("--" + boundary + "\r\n"), std::string::npos);
}
