#include "loxo.h"

#include <proj.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct loxo_coordsys {
    PJ* crs;
};

namespace {

struct pj_deleter {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using pj_ptr = std::unique_ptr<PJ, pj_deleter>;

// One PROJ context behind a lock: the engine may be called from any thread,
// and a context serves one at a time.
class engine {
public:
    static engine& get()
    {
        static engine instance;
        return instance;
    }

    const loxo_coordsys* from_string(const char* text)
    {
        if (text == nullptr || *text == '\0' || context_ == nullptr) return nullptr;
        const std::lock_guard guard(mutex_);
        std::string key(text);
        if (const auto known = systems_.find(key); known != systems_.end()) return known->second.get();
        pj_ptr crs = read(key);
        if (!crs) return nullptr;
        auto system = std::make_unique<loxo_coordsys>(loxo_coordsys{crs.get()});
        const loxo_coordsys* handle = system.get();
        handles_.insert(handle);
        systems_.emplace(std::move(key), std::move(system));
        crs.release();
        return handle;
    }

    const char* to_string(const loxo_coordsys* system, char* buffer)
    {
        if (system == nullptr || buffer == nullptr) return nullptr;
        const std::lock_guard guard(mutex_);
        if (!handles_.contains(system)) return nullptr;
        const char* wkt = wkt_of(system->crs);
        if (wkt == nullptr) return nullptr;
        const size_t length = std::strlen(wkt);
        if (length >= loxo_text_capacity) return nullptr;
        std::memcpy(buffer, wkt, length + 1);
        return buffer;
    }

    ~engine()
    {
        for (auto& [text, system] : systems_) proj_destroy(system->crs);
        systems_.clear();
        if (context_ != nullptr) proj_context_destroy(context_);
    }
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

private:
    engine() : context_(proj_context_create())
    {
        // An unreadable text is an ordinary answer (null), not news for stderr.
        if (context_ != nullptr) proj_log_level(context_, PJ_LOG_NONE);
    }

    pj_ptr crs_or_null(const std::string& text)
    {
        pj_ptr object(proj_create(context_, text.c_str()));
        if (object && !proj_is_crs(object.get())) object.reset();
        return object;
    }

    // A PROJ string without "+type=crs" reads as an operation, not as a
    // coordinate system; written that way it still names one.
    pj_ptr read(const std::string& text)
    {
        pj_ptr crs = crs_or_null(text);
        if (!crs && text.find("proj=") != std::string::npos && text.find("type=crs") == std::string::npos)
            crs = crs_or_null(text + " +type=crs");
        // PROJ takes a bare name by approximate match ("WGS" reads as WGS 72,
        // "NA" as Minna): a name names the system whose name it is, exactly.
        if (crs && is_bare_name(text) && !named(crs.get(), text)) crs.reset();
        return crs;
    }

    // Not WKT, JSON, a PROJ string or an authority's code: what PROJ would
    // look up by name.
    static bool is_bare_name(std::string_view text)
    {
        return text.front() != '{' && text.front() != '+' && text.find_first_of("[=:") == std::string_view::npos;
    }

    static bool named(PJ* crs, std::string_view name)
    {
        const char* own = proj_get_name(crs);
        return own != nullptr && name == own;
    }

    const char* wkt_of(PJ* crs)
    {
        const char* const options[] = {"MULTILINE=NO", nullptr};
        for (const PJ_WKT_TYPE type : {PJ_WKT1_ESRI, PJ_WKT1_GDAL, PJ_WKT2_2019})
            if (const char* wkt = proj_as_wkt(context_, crs, type, options); wkt != nullptr && *wkt != '\0')
                return wkt;
        return nullptr;
    }

    std::mutex mutex_;
    PJ_CONTEXT* context_;
    // Owned here until unload; keyed by the text so a text read again (the
    // caller retries what it could not convert) adds nothing.
    std::unordered_map<std::string, std::unique_ptr<loxo_coordsys>> systems_;
    std::unordered_set<const loxo_coordsys*> handles_;
};

} // namespace

extern "C" const loxo_coordsys* loxo_coordsys_from_string(const char* text)
{
    try {
        return engine::get().from_string(text);
    } catch (...) {
        return nullptr;
    }
}

extern "C" const char* loxo_coordsys_to_string(const loxo_coordsys* system, char* buffer)
{
    try {
        return engine::get().to_string(system, buffer);
    } catch (...) {
        return nullptr;
    }
}
