#include "framework/model/resources/CCUserDefault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/io/AtomicFile.h"
#include "framework/model/resources/UserFolders.h"
#include "framework/xml/XmlNesting.h"

namespace fw {

namespace {

const char* const kRootElement = "userDefaultRoot";
const char* const kEntryElement = "entry";
const char* const kKeyAttribute = "key";
// Values live in an attribute: the parser would condense runs of spaces in element text.
const char* const kValueAttribute = "value";
// The document is a root and its entries; anything deeper is not ours.
constexpr int kMaxNesting = 8;

std::unique_ptr<CCUserDefault>& userDefaultInstance() {
    static std::unique_ptr<CCUserDefault> store;
    return store;
}

std::string& filePath() {
    static std::string path;
    return path;
}

// The file can hold a proxy password: the owner's alone, and so is its folder.
constexpr mode_t kFileMode = 0600;

// Makes the file's folder (narrowed to 0700 when an earlier version left it open); errno tells a
// failure.
bool prepareFolder(const std::string& folder) {
    return UserFolders::makeFolders(folder);
}

// Reads the file only when it is a regular file within the size cap: a pipe put in its place would
// block the first read for ever and a folder can never be read.
enum class FileRead { kMissing, kRead, kUnreadable };

FileRead readSettingsFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
    struct stat info {};
    FileRead result = FileRead::kUnreadable;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        size_t(info.st_size) <= CCUserDefault::kMaxFileSize) {
        // One byte more than the cap tells a file that grew since fstat.
        text.resize(CCUserDefault::kMaxFileSize + 1);
        size_t used = 0;
        ssize_t got = 0;
        while (used < text.size() && (got = ::read(fd, &text[used], text.size() - used)) > 0)
            used += size_t(got);
        text.resize(used);
        if (got >= 0 && used <= CCUserDefault::kMaxFileSize) result = FileRead::kRead;
    }
    ::close(fd);
    return result;
}

}  // namespace

CCUserDefault* CCUserDefault::sharedUserDefault() {
    if (!userDefaultInstance()) userDefaultInstance().reset(new CCUserDefault());
    return userDefaultInstance().get();
}

void CCUserDefault::purgeSharedUserDefault() {
    userDefaultInstance().reset();
}

const std::string& CCUserDefault::getXMLFilePath() {
    const std::string folder = UserFolders::config();
    filePath() = folder.empty() ? folder : folder + "/UserDefault.xml";
    return filePath();
}

CCUserDefault::CCUserDefault() : m_path(getXMLFilePath()) {
    load();
}

bool CCUserDefault::readValues(const std::string& text, std::map<std::string, std::string>& values) {
    if (!xmlNestingWithin(text, kMaxNesting)) return false;
    // The parser may step past a single terminator inside a cut UTF-8 sequence; spare zero bytes
    // keep every step inside the buffer.
    std::string copy(text.c_str());
    copy.append(8, '\0');
    TiXmlDocument doc;
    doc.Parse(copy.c_str());
    const TiXmlElement* root = doc.Error() ? nullptr : doc.RootElement();
    if (!root || std::string(root->Value()) != kRootElement) return false;
    values.clear();
    for (const TiXmlElement* e = root->FirstChildElement(kEntryElement); e;
         e = e->NextSiblingElement(kEntryElement)) {
        const char* key = e->Attribute(kKeyAttribute);
        if (!key) continue;
        const char* value = e->Attribute(kValueAttribute);
        values[key] = value ? value : "";
    }
    return true;
}

void CCUserDefault::load() {
    std::string text;
    const FileRead read = readSettingsFile(m_path, text);
    if (read == FileRead::kMissing) return;  // no settings yet
    if (read == FileRead::kRead && readValues(text, m_values)) return;
    // Unreadable: start empty, and keep the file for the user instead of overwriting it.
    m_values.clear();
    setAside();
}

void CCUserDefault::setAside() {
    for (int n = 0; n < 1000; ++n) {
        const std::string target = m_path + ".bad" + (n ? "." + std::to_string(n) : std::string());
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0) continue;
        if (std::rename(m_path.c_str(), target.c_str()) == 0) m_setAside = target;
        return;
    }
}

std::string CCUserDefault::takeCannotSaveNotice() {
    if (m_cannotSaveTold) return std::string();
    m_cannotSaveTold = true;
    if (m_path.empty()) return "Settings cannot be saved: no home folder (HOME is unset and the user has none)";
    // The store saves by writing a new file beside the old one: that is what must work.
    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    int error = 0;
    if (!prepareFolder(folder)) {
        error = errno;
    } else {
        AtomicFile probe(m_path, kFileMode);
        if (!probe.ok()) error = errno;
    }
    if (error == 0) return std::string();
    return "Settings cannot be saved in " + m_path + ": " + std::strerror(error);
}

std::string CCUserDefault::takeSetAsideNotice() {
    std::string notice;
    notice.swap(m_setAside);
    return notice;
}

// --- Values ---

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    auto it = m_values.find(key ? key : "");
    if (it == m_values.end()) return defaultValue;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return defaultValue;
}

std::string CCUserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    auto it = m_values.find(key ? key : "");
    return it == m_values.end() ? defaultValue : it->second;
}

int CCUserDefault::getIntegerForKey(const char* key, int defaultValue) {
    auto it = m_values.find(key ? key : "");
    if (it == m_values.end()) return defaultValue;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(it->second.c_str(), &end, 10);
    if (errno != 0 || end == it->second.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return defaultValue;
    return int(v);
}

void CCUserDefault::setBoolForKey(const char* key, bool value) {
    set(key, value ? "true" : "false");
}

void CCUserDefault::setStringForKey(const char* key, const std::string& value) {
    set(key, value);
}

void CCUserDefault::setIntegerForKey(const char* key, int value) {
    set(key, std::to_string(value));
}

void CCUserDefault::set(const char* key, const std::string& value) {
    if (!key || !*key) return;
    m_values[key] = value;
    flush();
}

bool CCUserDefault::flush() {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement(kRootElement);
    doc.LinkEndChild(root);
    for (const auto& [key, value] : m_values) {
        auto* e = new TiXmlElement(kEntryElement);
        e->SetAttribute(kKeyAttribute, key);
        e->SetAttribute(kValueAttribute, value);
        root->LinkEndChild(e);
    }
    if (m_path.empty() || !prepareFolder(m_path.substr(0, m_path.rfind('/')))) return false;
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return writeFileAtomically(m_path, printer.Str(), kFileMode);
}

}  // namespace fw
