// Helpers of the preset suites: a temporary folder per test, whole-file reads and writes, and byte
// patterns that show a shifted or truncated copy.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace rz4test {

using Bytes = std::vector<unsigned char>;

/// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rz4presets.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::string const& path() const { return _path; }
    std::string operator/(std::string const& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

inline void writeBytes(std::string const& path, Bytes const& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

inline Bytes readBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// "00 0a FF" -> {0x00, 0x0A, 0xFF}; blanks separate nothing, so "0000000A" is four bytes.
inline Bytes hex(std::string const& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    if (digits.size() % 2) throw std::invalid_argument("odd hex text");
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

/// The bytes of `text` as they are.
inline Bytes raw(std::string const& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes operator+(Bytes a, Bytes const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// `size` bytes that differ at every offset modulo 251, so a shift or a cut shows.
inline Bytes pattern(size_t size, unsigned seed = 0) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i + seed) % 251);
    return bytes;
}

}  // namespace rz4test
