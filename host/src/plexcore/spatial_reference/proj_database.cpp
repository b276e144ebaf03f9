/*
 * Keeps one process-wide PROJ context behind a mutex and answers the header's questions through
 * it: which authority a bare code belongs to, the WKT 2 of a database system, and a system found
 * by name. Each public function takes the session's lock before it touches the context.
 * authority_of_code_locked is the shared lookup for a caller that already holds the lock, which
 * find_crs_by_name needs because std::mutex is not recursive. The authority list is read once,
 * with EPSG placed first, and that order decides which authority wins a code that several define.
 * A null context makes every lookup answer nothing.
 */
#include "proj_database.h"

#include <proj.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

namespace plexcore {
namespace {

// A PROJ context may be used by one thread at a time; the host's own calls
// come from its one thread, but nothing here relies on that.
class proj_session {
public:
    // Built on first use, which C++ makes thread-safe; the context is destroyed at process exit.
    static proj_session& get()
    {
        static proj_session session;
        return session;
    }
    // A caller keeps the returned lock for as long as it uses context(); the mutex is released
    // when the lock goes out of scope.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
    PJ_CONTEXT* context() const { return context_; }
    // Read once; the database does not change while the process runs.
    const std::vector<std::string>& authorities() const { return authorities_; }

    ~proj_session() { proj_context_destroy(context_); }
    proj_session(const proj_session&) = delete;
    proj_session& operator=(const proj_session&) = delete;

private:
    // proj_context_create may give null; construction still finishes, so each lookup then sees the
    // null context and answers nullopt, while authorities() still holds EPSG.
    proj_session() : context_(proj_context_create())
    {
        // Failures are answers here (a code an authority lacks); PROJ's log
        // would only repeat them on stderr.
        if (context_ != nullptr) proj_log_level(context_, PJ_LOG_NONE);
        authorities_ = read_authorities(context_);
    }
    static std::vector<std::string> read_authorities(PJ_CONTEXT* context);

    std::mutex mutex_;
    PJ_CONTEXT* context_;
    std::vector<std::string> authorities_;
};

// Lets pj_ptr release a PROJ object with proj_destroy on every return path.
struct pj_deleter {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using pj_ptr = std::unique_ptr<PJ, pj_deleter>;

struct pj_list_deleter {
    void operator()(PJ_OBJ_LIST* list) const { proj_list_destroy(list); }
};

// The object is made only to test that it exists or to export it; a null pj_ptr means the
// authority has no system of that code.
pj_ptr crs_from_database(PJ_CONTEXT* context, const std::string& authority, LONG code)
{
    const std::string code_text = std::to_string(code);
    return pj_ptr(proj_create_from_database(context, authority.c_str(), code_text.c_str(),
                                            PJ_CATEGORY_CRS, 0, nullptr));
}

std::vector<std::string> proj_session::read_authorities(PJ_CONTEXT* context)
{
    // EPSG goes first unconditionally and is skipped below if the database lists it too, so it
    // appears once and leads the order even without a context.
    std::vector<std::string> names{"EPSG"};
    if (context == nullptr) return names;
    PROJ_STRING_LIST list = proj_get_authorities_from_database(context);
    for (PROJ_STRING_LIST name = list; name != nullptr && *name != nullptr; ++name)
        if (std::string_view(*name) != "EPSG") names.emplace_back(*name);
    proj_string_list_destroy(list);
    return names;
}

// Tries the authorities in order and stops at the first that has the code: if EPSG and another
// authority both had code 1234, the answer would be EPSG. The caller must hold the session lock.
std::optional<std::string> authority_of_code_locked(const proj_session& session, LONG code)
{
    if (session.context() == nullptr || code <= 0) return std::nullopt;
    for (const std::string& authority : session.authorities())
        if (crs_from_database(session.context(), authority, code)) return authority;
    return std::nullopt;
}

} // namespace

// from_chars rejects a plus sign, spaces and empty text, and the end check rejects trailing text:
// "4326" gives 4326, while "4326a" and "" give nullopt. "-5" parses but is rejected by code <= 0,
// and a value past LONG's range fails with result_out_of_range.
std::optional<LONG> positive_code(const char* text)
{
    if (text == nullptr) return std::nullopt;
    const std::string_view digits(text);
    LONG code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (error != std::errc() || end != digits.data() + digits.size() || code <= 0) return std::nullopt;
    return code;
}

const std::vector<std::string>& crs_authorities() { return proj_session::get().authorities(); }

std::optional<std::string> authority_of_code(LONG code)
{
    proj_session& session = proj_session::get();
    const auto guard = session.lock();
    return authority_of_code_locked(session, code);
}

std::optional<std::string> crs_wkt_from_database(const std::string& authority, LONG code)
{
    proj_session& session = proj_session::get();
    const auto guard = session.lock();
    PJ_CONTEXT* context = session.context();
    if (context == nullptr || code <= 0) return std::nullopt;
    const pj_ptr crs = crs_from_database(context, authority, code);
    if (!crs) return std::nullopt;
    const char* const options[] = {"MULTILINE=NO", nullptr};
    // The text belongs to the PJ object, so it is copied into a std::string before crs is
    // destroyed on return.
    const char* wkt = proj_as_wkt(context, crs.get(), PJ_WKT2_2019, options);
    if (wkt == nullptr) return std::nullopt;
    return std::string(wkt);
}

std::optional<crs_identity> find_crs_by_name(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    proj_session& session = proj_session::get();
    const auto guard = session.lock();
    PJ_CONTEXT* context = session.context();
    if (context == nullptr) return std::nullopt;

    const PJ_TYPE types[] = {PJ_TYPE_CRS};
    const std::unique_ptr<PJ_OBJ_LIST, pj_list_deleter> found(
        proj_create_from_name(context, nullptr, name.c_str(), types, 1, 0, 0, nullptr));
    if (!found) return std::nullopt;

    struct candidate {
        crs_identity identity;
        bool deprecated;
    };
    std::vector<candidate> candidates;
    const int count = proj_list_get_count(found.get());
    for (int i = 0; i < count; ++i) {
        const pj_ptr crs(proj_list_get(context, found.get(), i));
        // An entry without an authority, or whose code is not a positive decimal, has no factory
        // code to give back, so it is skipped.
        if (!crs) continue;
        const char* authority = proj_get_id_auth_name(crs.get(), 0);
        const std::optional<LONG> code = positive_code(proj_get_id_code(crs.get(), 0));
        if (authority == nullptr || !code) continue;
        const char* own_name = proj_get_name(crs.get());
        // Falls back to the searched name when PROJ gives the system no name of its own.
        candidates.push_back({{authority, *code, own_name ? own_name : name},
                              proj_is_deprecated(crs.get()) != 0});
    }
    // stable_sort keeps the database order within each group; the comparator puts current entries
    // before deprecated ones, then EPSG before the other authorities.
    std::stable_sort(candidates.begin(), candidates.end(), [](const candidate& a, const candidate& b) {
        if (a.deprecated != b.deprecated) return !a.deprecated;
        return a.identity.authority == "EPSG" && b.identity.authority != "EPSG";
    });
    // A code that another authority shadows could not be created again from
    // the entry's factory code alone.
    for (const candidate& c : candidates)
        if (authority_of_code_locked(session, c.identity.code) == c.identity.authority) return c.identity;
    // Reached both when nothing matched the name and when every match is shadowed by an earlier
    // authority.
    return std::nullopt;
}

} // namespace plexcore
