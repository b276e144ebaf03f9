// Parser of the .reg export format:
//   Windows Registry Editor Version 5.00
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\TessellonNuvex]
//   "InstallDir"="/opt/tess/"          REG_SZ, stored as UTF-16LE with a terminator
//   @="default value"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,\                 REG_BINARY; '\' continues on the next line
//     03
//   "Raw"=hex(1):41,00,42              any type with raw bytes, odd counts included
#include "regfile.h"

#include "winc/registry.h"
#include "winc/text.h"

#include <optional>

namespace winc::reg {

namespace {

// '\n' never reaches here because lines are split on it first; '\r' is included so CRLF files trim
// cleanly.
bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view trim(std::u16string_view s)
{
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only ASCII letters; other characters pass through unchanged.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

bool starts_with_nocase(std::u16string_view s, std::u16string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

int hex_digit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    c = lower(c);
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Takes bare hex digits, with no prefix or sign, up to max_digits; eight digits fill uint32_t
// exactly. "2a" gives 42, while "", "0x2a" and "-1" give nothing.
std::optional<uint32_t> hex_number(std::u16string_view s, size_t max_digits)
{
    if (s.empty() || s.size() > max_digits) return std::nullopt;
    uint32_t v = 0;
    for (char16_t c : s) {
        int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | uint32_t(d);
    }
    return v;
}

// A quoted text with the escapes \\ and \"; `s` starts at the opening quote
// and is advanced past the closing one.
std::optional<std::u16string> quoted(std::u16string_view& s)
{
    if (s.empty() || s.front() != u'"') return std::nullopt;
    std::u16string out;
    // Without a closing quote the result is nothing and s is left as it was. Given the text
    // "C:\\dir" in quotes, the result is C:\dir and s starts just after the closing quote.
    for (size_t i = 1; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == u'\\') {
            // Any other escape, or a backslash at the very end, makes the whole text invalid.
            if (++i == s.size() || (s[i] != u'\\' && s[i] != u'"')) return std::nullopt;
            c = s[i];
        }
        out += c;
    }
    return std::nullopt;
}

// Comma-separated two-digit hex bytes; a trailing comma is allowed.
std::optional<std::vector<uint8_t>> hex_bytes(std::u16string_view s)
{
    std::vector<uint8_t> out;
    s = trim(s);
    // "01, 2,03," gives {1, 2, 3}. After the trailing comma the rest trims to empty and the loop
    // ends. An empty input gives an empty vector, which counts as valid, and "001" is rejected as
    // too long.
    while (!s.empty()) {
        size_t comma = s.find(u',');
        auto byte = hex_number(trim(s.substr(0, comma)), 2);
        if (!byte) return std::nullopt;
        out.push_back(uint8_t(*byte));
        if (comma == s.npos) break;
        s = trim(s.substr(comma + 1));
    }
    return out;
}

std::optional<value> parse_data(std::u16string_view data)
{
    if (!data.empty() && data.front() == u'"') {
        auto text = quoted(data);
        // The quoted text must be the whole data; anything after the closing quote rejects it.
        if (!text || !data.empty()) return std::nullopt;
        value v{REG_SZ, {}};
        v.data.reserve((text->size() + 1) * 2);
        // Each UTF-16 unit is stored low byte first, with a terminator appended: "ab" becomes 61
        // 00 62 00 00 00.
        for (char16_t c : *text + u'\0') {
            v.data.push_back(uint8_t(c & 0xFF));
            v.data.push_back(uint8_t(c >> 8));
        }
        return v;
    }
    if (starts_with_nocase(data, u"dword:")) {
        // Up to eight hex digits stored little-endian, so dword:0000002a becomes 2a 00 00 00.
        auto n = hex_number(data.substr(6), 8);
        if (!n) return std::nullopt;
        return value{REG_DWORD, {uint8_t(*n), uint8_t(*n >> 8), uint8_t(*n >> 16), uint8_t(*n >> 24)}};
    }
    if (!starts_with_nocase(data, u"hex")) return std::nullopt;
    data.remove_prefix(3);
    DWORD type = REG_BINARY;
    // The type inside the parentheses is hex: hex(7) is type 7 and hex(b) is type 11. A missing
    // ')' or an empty or non-hex type rejects the line.
    if (!data.empty() && data.front() == u'(') {
        size_t close = data.find(u')');
        auto n = close == data.npos ? std::nullopt : hex_number(data.substr(1, close - 1), 8);
        if (!n) return std::nullopt;
        type = *n;
        data.remove_prefix(close + 1);
    }
    if (data.empty() || data.front() != u':') return std::nullopt;
    auto bytes = hex_bytes(data.substr(1));
    if (!bytes) return std::nullopt;
    return value{type, std::move(*bytes)};
}

// Splits the file into lines. A UTF-8 line that does not decode becomes a
// line that parses as nothing ("[" when it looked like a section header, so
// that the values after it are not filed under the previous section).
std::vector<std::u16string> lines_of(std::string_view bytes)
{
    std::vector<std::u16string> lines;
    // UTF-16LE is recognised only by its byte-order mark. A final odd byte is dropped, and the
    // last line is kept even when empty.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string line;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char16_t c = char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
            if (c == u'\n') {
                lines.push_back(std::move(line));
                line.clear();
            } else {
                line += c;
            }
        }
        lines.push_back(std::move(line));
        return lines;
    }
    // A UTF-8 byte-order mark is dropped; everything without the UTF-16 mark is read as UTF-8.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    while (true) {
        size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bool ok = false;
        std::u16string line = utf8_to_utf16(raw, &ok);
        if (!ok) {
            size_t first = raw.find_first_not_of(" \t");
            line = first != raw.npos && raw[first] == '[' ? u"[" : u"\x01";
        }
        lines.push_back(std::move(line));
        if (end == bytes.npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// The key of a section header, or null when the header is malformed, names
// another root or asks for a deletion.
key* section(key& root, std::u16string_view line, std::u16string_view root_name)
{
    // The line "[" that lines_of makes for an undecodable header fails this size test, so it ends
    // the previous section.
    if (line.size() < 2 || line.back() != u']') return nullptr;
    std::u16string_view path = line.substr(1, line.size() - 2);
    std::vector<std::u16string> parts;
    while (true) {
        size_t sep = path.find(u'\\');
        std::u16string_view part = path.substr(0, sep);
        if (part.empty()) return nullptr;
        // "[HKEY_CURRENT_USER\Software\App]" gives hkey_current_user, software, app. The first
        // part must match root_name, so a deletion header starting "[-" is refused, and an empty
        // part such as in "[A\\B]" rejects the header.
        parts.push_back(fold(part));
        if (sep == path.npos) break;
        path.remove_prefix(sep + 1);
    }
    if (parts.front() != fold(root_name)) return nullptr;
    parts.erase(parts.begin());
    // make creates every missing key on the path, so a header with no values still creates its
    // key. A header naming only the root returns the root itself.
    return &root.make(parts);
}

} // namespace

std::u16string fold(std::u16string_view name)
{
    std::u16string out(name);
    for (auto& c : out) c = lower(c);
    return out;
}

// Walks folded names one level at a time; an empty path yields this key.
const key* key::find(const std::vector<std::u16string>& folded_path) const
{
    const key* k = this;
    for (const auto& part : folded_path) {
        auto it = k->subkeys.find(part);
        if (it == k->subkeys.end()) return nullptr;
        k = it->second.get();
    }
    return k;
}

key& key::make(const std::vector<std::u16string>& folded_path)
{
    key* k = this;
    for (const auto& part : folded_path) {
        auto& child = k->subkeys[part];
        // operator[] first inserts a null entry, which is filled here; an existing child is
        // reused.
        if (!child) child = std::make_unique<key>();
        k = child.get();
    }
    return *k;
}

std::unique_ptr<key> parse_reg_file(std::string_view bytes, std::u16string_view root_name)
{
    auto root = std::make_unique<key>();
    const auto lines = lines_of(bytes);
    key* current = nullptr; // null: no section yet, or a skipped one
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string_view line = trim(lines[i]);
        // A ';' counts as a comment only at the start of a trimmed line.
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            // A rejected header sets current to null, so its values are skipped until the next
            // valid header.
            current = section(*root, line, root_name);
            continue;
        }
        // The version lines are matched exactly, with case, after trimming.
        if (line == u"Windows Registry Editor Version 5.00" || line == u"REGEDIT4" || !current) continue;

        std::u16string_view rest = line;
        std::u16string name;
        // '@' names the default value, stored under the empty name.
        if (rest.front() == u'@') {
            rest.remove_prefix(1);
        } else if (auto q = quoted(rest)) {
            name = std::move(*q);
        } else {
            continue;
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != u'=') continue;
        rest = trim(rest.substr(1));

        std::u16string joined;
        // Only hex data may continue. Each following line is trimmed and appended after the
        // backslash is removed, so "hex:01,02,\" followed by "03" becomes "hex:01,02,03". Joining
        // stops at a line without a final backslash or at the end of the file.
        if (starts_with_nocase(rest, u"hex") && rest.back() == u'\\') {
            joined = rest;
            while (!joined.empty() && joined.back() == u'\\' && i + 1 < lines.size()) {
                joined.pop_back();
                joined += trim(lines[++i]);
            }
            rest = joined;
        }
        // Data that does not parse is dropped. A value defined twice keeps the later data, since
        // names are compared folded.
        if (auto v = parse_data(rest)) current->values[fold(name)] = std::move(*v);
    }
    return root;
}

} // namespace winc::reg
