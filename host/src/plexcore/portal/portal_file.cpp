/*
 * Reads and updates the portals JSON file through GDAL's CPLJSON classes. read_portal_file turns
 * the whole file into a portal_configuration, or into a message naming the file and the portal or
 * account at fault. store_portal_account takes account_file_lock and reloads the file it leads to.
 * It then sets or adds one user's hash under an existing portal and writes the result back through
 * replace_file. Both go through load_root, which reads only regular files and requires a root
 * object holding a "portals" array.
 */
#include "portal/portal_file.h"

#include "datasets/text_out.h"
#include "host_error.h"
#include "install_folder.h"
#include "portal/account_file_lock.h"
#include "regular_file_text.h"
#include "spatial_reference/quiet_gdal_errors.h"

#include "winc/text.h"

#include <cpl_json.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

using json = CPLJSONObject;

bool is_text(const json& value) { return value.GetType() == json::Type::String; }

// An optional text member; false when it is there and not a text.
bool optional_text(const json& object, const char* name, std::u16string& out)
{
    const json value = object.GetObj(name);
    // A missing member and a JSON null both leave out untouched and count as absent.
    if (!value.IsValid() || value.GetType() == json::Type::Null) return true;
    if (!is_text(value)) return false;
    out = widen_lossy(value.ToString());
    return true;
}

std::u16string problem(const std::string& path, const std::string& where, const char* what)
{
    // With where "portal 2" the text is "path: portal 2: what"; an empty where drops the middle
    // separator.
    return widen_lossy(path + ": " + where + (where.empty() ? "" : ": ") + what);
}

std::variant<json, std::u16string> load_root(const std::string& path, CPLJSONDocument& document)
{
    {
        // Only a regular file: a FIFO would block the sign-in for ever.
        std::string failure;
        const std::optional<std::string> bytes = read_regular_file(path, failure);
        if (!bytes) return widen_lossy(path + ": " + failure);
        plexcore::quiet_gdal_errors quiet;
        // The message is the error text quiet gathered, or "cannot be read" when it has none.
        if (!document.LoadMemory(*bytes)) return widen_lossy(path + ": " + quiet.message_or("cannot be read"));
    }
    json root = document.GetRoot();
    if (root.GetType() != json::Type::Object || root.GetObj("portals").GetType() != json::Type::Array)
        return problem(path, "", "the configuration must be a JSON object with an array \"portals\"");
    return root;
}

std::optional<std::string> utf8(std::u16string_view text)
{
    bool valid = false;
    std::string out = winc::utf16_to_utf8(text, &valid);
    // Text the conversion marks invalid gives nullopt rather than a lossy string.
    if (!valid) return std::nullopt;
    return out;
}

// The whole text into a new file beside path, with path's permissions, then
// renamed over it: a reader sees the old file or the new one, never a part.
// The new file is made 0600 and takes the old one's mode before it holds
// anything, so the hashes are never readable where the old file's were not.
bool replace_file(const std::string& path, const std::string& text, std::string& failure)
{
    struct stat old{};
    // The old file must exist, because its mode is copied.
    if (stat(path.c_str(), &old) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    // The temporary sits beside path, so the rename stays within one directory.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        failure = std::strerror(errno);
        return false;
    }
    // Only the permission bits (07777) are copied, not the file type: a 0644 file gives a 0644
    // temporary.
    bool written = fchmod(fd, old.st_mode & 07777) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; any other negative or zero result ends the loop as a
        // failure.
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += std::size_t(n);
    }
    // fsync runs before the rename, so the new contents are on disk before the name points at
    // them.
    written = written && fsync(fd) == 0;
    const int saved = errno;
    written = close(fd) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    failure = std::strerror(written ? errno : saved);
    // Every failure removes the temporary and leaves path as it was.
    unlink(temporary.c_str());
    return false;
}

// GDAL's writer escapes every '/' ("https:\/\/..."); the file is also read
// and edited by people, and "\/" is only ever that escape.
std::string without_slash_escapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != '/') out += text[i];
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

const portal_account* known_portal::account(std::u16string_view user) const
{
    // Users match exactly, case included, and the first of duplicate entries wins.
    for (const portal_account& entry : accounts)
        if (entry.user == user) return &entry;
    return nullptr;
}

const known_portal* portal_configuration::portal(std::u16string_view url) const
{
    for (const known_portal& entry : portals)
        if (entry.url == url) return &entry;
    return nullptr;
}

std::string portal_file_path()
{
    // A non-empty environment value overrides the install folder's file; an empty value is
    // ignored.
    const char* chosen = std::getenv("TESS_HOST_PORTAL_FILE");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return (install_folder() / "Resources" / "portal" / "portals.json").string();
}

std::variant<portal_configuration, std::u16string> read_portal_file(const std::string& path)
{
    CPLJSONDocument document;
    auto loaded = load_root(path, document);
    if (auto* failure = std::get_if<std::u16string>(&loaded)) return *failure;
    const json& root = std::get<json>(loaded);
    portal_configuration configuration;
    // active_url may be absent or null; any other value that is not a text fails the whole read.
    if (!optional_text(root, "active_url", configuration.active_url))
        return problem(path, "", "\"active_url\" must be a text");
    const CPLJSONArray portals = root.GetArray("portals");
    for (int i = 0; i < portals.Size(); ++i) {
        // Positions in messages count from 1.
        const std::string where = "portal " + std::to_string(i + 1);
        const json entry = portals[i];
        known_portal portal;
        // The first portal without a non-empty text url ends the read with its message.
        if (entry.GetType() != json::Type::Object || !is_text(entry.GetObj("url")) ||
            entry.GetString("url").empty())
            return problem(path, where, "needs a text \"url\"");
        portal.url = widen_lossy(entry.GetString("url"));
        if (!optional_text(entry, "version", portal.version) ||
            !optional_text(entry, "organization", portal.organization))
            return problem(path, where, "\"version\" and \"organization\" must be texts");
        const json accounts = entry.GetObj("accounts");
        if (accounts.IsValid() && accounts.GetType() != json::Type::Array)
            return problem(path, where, "\"accounts\" must be an array of {user, password_hash}");
        const CPLJSONArray listed = entry.GetArray("accounts");
        // The IsValid check keeps the loop from running when accounts is absent.
        for (int j = 0; accounts.IsValid() && j < listed.Size(); ++j) {
            const json account = listed[j];
            if (account.GetType() != json::Type::Object || !is_text(account.GetObj("user")) ||
                !is_text(account.GetObj("password_hash")))
                return problem(path, where + ", account " + std::to_string(j + 1),
                               "needs a text \"user\" and a text \"password_hash\"");
            // Hashes are kept as UTF-8 bytes, while user names are widened.
            portal.accounts.push_back({widen_lossy(account.GetString("user")), account.GetString("password_hash")});
        }
        configuration.portals.push_back(std::move(portal));
    }
    return configuration;
}

HRESULT store_portal_account(const std::string& path, std::u16string_view url, std::u16string_view user,
                             const std::function<std::string()>& password_hash)
{
    const auto url_text = utf8(url);
    const auto user_text = utf8(user);
    // Either conversion failing refuses the call before the file is touched.
    if (!url_text || !user_text) return report_failure(E_INVALIDARG, u"the URL and the user must be valid texts");
    account_file_lock lock;
    std::string failure;
    // The lock lives until return, across the read, the edit and the rename, so each writer builds
    // on the last file written.
    if (!lock.acquire(path, failure)) return report_failure(E_FAIL, widen_lossy(path + ": " + failure));
    const std::string& target = lock.target();
    CPLJSONDocument document;
    // The file is read again under the lock, so no other writer's account added before it is lost.
    auto loaded = load_root(target, document);
    if (auto* unreadable = std::get_if<std::u16string>(&loaded)) return report_failure(E_FAIL, *unreadable);
    json& root = std::get<json>(loaded);
    const CPLJSONArray portals = root.GetArray("portals");
    for (int i = 0; i < portals.Size(); ++i) {
        json portal = portals[i];
        // URLs compare as exact UTF-8 bytes; the first object portal with that url is the one
        // changed.
        if (portal.GetType() != json::Type::Object || portal.GetString("url") != *url_text) continue;
        json accounts = portal.GetObj("accounts");
        // A portal with no accounts member gets an empty array first.
        if (!accounts.IsValid() || accounts.GetType() == json::Type::Null) {
            portal.Add("accounts", CPLJSONArray());
            accounts = portal.GetObj("accounts");
        }
        if (accounts.GetType() != json::Type::Array)
            return report_failure(E_FAIL, widen_lossy(path + ": \"accounts\" of " + *url_text + " is not an array"));
        CPLJSONArray listed = accounts.ToArray();
        json* existing = nullptr;
        std::vector<json> entries;
        // Entries are copied into a vector so that existing can point at one. The copies share the
        // parsed tree, so Set changes the entry that is written out. With duplicate users, the
        // last one is updated.
        for (int j = 0; j < listed.Size(); ++j) entries.push_back(listed[j]);
        for (json& entry : entries)
            if (entry.GetType() == json::Type::Object && entry.GetString("user") == *user_text) existing = &entry;
        // Hashing happens only now. If the callback throws, the file is left unwritten.
        const std::string hash = password_hash();
        if (existing) {
            existing->Set("password_hash", hash);
        } else {
            json account;
            account.Add("user", *user_text);
            account.Add("password_hash", hash);
            listed.Add(account);
        }
        // Pretty-printed, with slash escapes removed and a final newline added.
        if (!replace_file(target, without_slash_escapes(root.Format(json::PrettyFormat::Pretty)) + "\n", failure))
            return report_failure(E_FAIL, widen_lossy(path + ": cannot be written: " + failure));
        return S_OK;
    }
    // Accounts are added only under portals already in the file; an unknown url is refused.
    return report_failure(E_INVALIDARG, widen_lossy(path + ": unknown portal " + *url_text));
}

} // namespace host
