// The Dorrin edition over the stand-in Dorrin installation: binding through
// the runtime-binding class, the open map's layers as the Dorrin host shows
// them (selection, definition query, dataset face), the environment, layer
// parameters as text, JSON geometry as NULL rows, and the Dorrin host
// application.
#include "in_process_host.h"

#include "dorrin_host_object_layout.h"
#include "fixtures.h"
#include "host_api.h"
#include "stelmar/map_layers.h"
#include "stelmar/runtime_binding.h"
#include "winc/safearray.h"

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace in_process_test {
namespace {

// The Dorrin installation's registry and package library, also for the
// programs a test starts; set before COM or R first looks.
void use_dorrin_installation()
{
    // Both values overwrite any already set, and child processes started with std::system inherit
    // them.
    setenv("WINC_REGISTRY_DIR", TESS_REGISTRY_DORRIN_DIR, 1);
    setenv("R_LIBS", TESS_RLIB_DORRIN_DIR, 1);
}

// Each host callback goes to message_recorder. Positions 2 and 3 fail the test if they are ever
// called, and the progress position is ignored.
class recording_dorrin_host final : public tess::dorrin_host_object, public message_recorder {
public:
    bool poll_break() override { return take_break(); }
    void host_message(const tess::wide_char* text, int severity) override { record(text, severity); }
    void reserved_2() override { ADD_FAILURE() << "position 2 called"; }
    void reserved_3() override { ADD_FAILURE() << "position 3 called"; }
    void progress_pos(int) override {}
    void progress_label(const tess::wide_char* text) override { label(text); }
};

CComPtr<stelmar::map_registration> open_map()
{
    CComPtr<stelmar::map_registration> map;
    // EXPECT rather than ASSERT, so a failed creation marks the test and returns a null pointer.
    EXPECT_EQ(CoCreateInstance(stelmar::clsid::open_map, nullptr, CLSCTX_INPROC_SERVER,
                               winc::iid_of<stelmar::map_registration>(), reinterpret_cast<void**>(&map)),
              S_OK);
    return map;
}

// Converts UTF-8 to UTF-16 first, so non-ASCII names reach the map intact.
CComBSTR bstr(const std::string& text) { return CComBSTR(utf16(text).c_str()); }

HRESULT add_feature_layer(stelmar::map_registration* map, const std::string& name, const std::string& path,
                          bool valid = true)
{
    // valid = false adds a broken layer, which the map reports as it is.
    return map->add_layer(bstr(name), stelmar::layer_kind::feature, bstr(path), valid ? VARIANT_TRUE : VARIANT_FALSE);
}

// A VT_I4 vector of ids; null when asked for none.
struct id_array {
    explicit id_array(const std::vector<LONG>& ids) : array(SafeArrayCreateVector(VT_I4, 0, ULONG(ids.size())))
    {
        void* data = nullptr;
        // The ids are copied only when both creation and data access succeed.
        if (array && SafeArrayAccessData(array, &data) == S_OK) {
            std::copy(ids.begin(), ids.end(), static_cast<LONG*>(data));
            SafeArrayUnaccessData(array);
        }
    }
    // When used as a temporary, as in id_array({5, 7, 8}).array, the array lives until the end of
    // the full expression, so the call that receives it sees live data.
    ~id_array() { SafeArrayDestroy(array); }
    SAFEARRAY* array;
};

class dorrin_session : public in_process_session_of<recording_dorrin_host> {
protected:
    void SetUp() override
    {
        // Must run before the base SetUp, so the installation is in place when COM or R first
        // look.
        use_dorrin_installation();
        in_process_session_of::SetUp();
        if (HasFatalFailure()) return;
        // The geopackage exists before start(), and clear() then drops the start-up messages, so
        // tool_text sees only what the tool says.
        store_ = scratch_.file("data/sample.gpkg");
        fixtures::make_geopackage(store_);
        start();
        host_.clear();
    }

    // The tool's one text output; its errors said as "error: <message>".
    std::string tool_text(const std::string& body, std::vector<parameter> inputs = {})
    {
        // The result is appended last, so its index is inputs.size() - 1: with one layer input,
        // the result sits at index 1.
        inputs.push_back({"result", true, "GPString", ""});
        tool_parameters_array parameters(inputs);
        // opened() gives a dataset, or NULL when opening errors or does not return TRUE. counts()
        // gives 'no dataset', or the counts joined by spaces. The body runs inside tryCatch, so an
        // R error becomes the tool's text and the run still returns 0.
        EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                      "  opened <- function(name) { d <- new('dataset'); .Call('dataset.create', d)\n"
                      "    if (isTRUE(tryCatch(.Call('dataset.open', d, name), error = function(e) NULL))) d }\n"
                      "  counts <- function(name, where = '', selected = TRUE) {\n"
                      "    d <- opened(name); if (is.null(d)) return('no dataset')\n"
                      "    rows <- .Call('table.select', d, 'count', list(where_clause = where, selected = selected))\n"
                      "    paste(rows$count, collapse = ' ') }\n"
                      "  list(tryCatch({" + body + "}, error = function(e) paste('error:', conditionMessage(e))))\n}",
                      parameters),
                  0);
        // Nothing may be recorded under 1, and the recorder is cleared for the next call.
        EXPECT_EQ(host_.text_of(1), "");
        host_.clear();
        return parameters.text(static_cast<LONG>(inputs.size() - 1));
    }

    std::string points() const { return store_ + "/points"; }

    std::string store_;
};

// count = 0..9 in rows 1..10.
TEST_F(dorrin_session, a_layers_selection_wins_and_else_its_definition_query_limits_the_rows)
{
    CComPtr<stelmar::map_registration> map = open_map();
    ASSERT_EQ(add_feature_layer(map, "Wells", points()), S_OK);
    EXPECT_EQ(tool_text("counts('Wells', 'count < 8')"), "0 1 2 3 4 5 6 7") << "no definition, no selection";

    // A null id array sets the definition query alone.
    ASSERT_EQ(map->define_layer(CComBSTR(u"Wells"), CComBSTR(u"count >= 5"), nullptr), S_OK);
    const struct {
        const char* where;
        bool selected;
        const char* counts;
    } definition_only[] = {
        {"count < 8", true, "5 6 7"},
        {"", true, "5 6 7 8 9"},
        // Without `selected` the where clause alone.
        {"count < 3", false, "0 1 2"},
    };
    // Traced: "count >= 5" together with "count < 8" leaves 5 6 7, while the empty where leaves
    // 5..9. With selected FALSE the definition is ignored, so count < 3 gives 0 1 2.
    for (const auto& c : definition_only)
        EXPECT_EQ(tool_text(std::string("counts('Wells', '") + c.where + "', " + (c.selected ? "TRUE" : "FALSE") + ")"),
                  c.counts)
            << c.where;

    // The definition's own selection counts with the query.
    ASSERT_EQ(map->define_layer(CComBSTR(u"Wells"), CComBSTR(u"count >= 5"), id_array({5, 7, 8}).array), S_OK);
    // Ids 5, 7 and 8 hold counts 4, 6 and 7. The query count >= 5 drops 4, and count < 8 keeps 6
    // 7.
    EXPECT_EQ(tool_text("counts('Wells', 'count < 8')"), "6 7");

    // The user's selection wins over the definition and its query.
    ASSERT_EQ(map->select_ids(CComBSTR(u"Wells"), id_array({2, 4, 9}).array), S_OK);
    // Ids 2, 4 and 9 hold counts 1, 3 and 8, and count < 5 keeps 1 3 even though the definition
    // asks for count >= 5.
    EXPECT_EQ(tool_text("counts('Wells', 'count < 5')"), "1 3");
    // With selected = FALSE, neither the selection nor the definition applies, only the where
    // clause.
    EXPECT_EQ(tool_text("counts('Wells', 'count < 5', selected = FALSE)"), "0 1 2 3 4");
    // A selection of no row is no selection.
    ASSERT_EQ(map->select_ids(CComBSTR(u"Wells"), id_array({}).array), S_OK);
    // The definition's own ids 5, 7 and 8 apply again.
    EXPECT_EQ(tool_text("counts('Wells', 'count < 8')"), "6 7");

    // The same feature class by its catalog path: every row the where clause gives.
    EXPECT_EQ(tool_text("counts('" + points() + "', 'count > 6')"), "7 8 9");
}

TEST_F(dorrin_session, broken_layers_open_as_nothing_and_layers_reach_their_data)
{
    CComPtr<stelmar::map_registration> map = open_map();
    // Named as the catalog path it would open, but broken: the map's answer stands.
    ASSERT_EQ(add_feature_layer(map, points(), points(), false), S_OK);
    // A valid layer whose source does not exist also opens as nothing.
    ASSERT_EQ(add_feature_layer(map, "Gone", store_ + "/no_such_layer"), S_OK);
    ASSERT_EQ(add_feature_layer(map, "Wells", points()), S_OK);
    const std::string raster = scratch_.file("data/elevation.tif");
    fixtures::make_geotiff(raster);
    ASSERT_EQ(map->add_layer(CComBSTR(u"Terrain"), stelmar::layer_kind::raster, bstr(raster), VARIANT_TRUE), S_OK);
    // Raster and image layers over the same GeoTIFF both open as RasterDataset.
    ASSERT_EQ(map->add_layer(CComBSTR(u"Image"), stelmar::layer_kind::image, bstr(raster), VARIANT_TRUE), S_OK);

    EXPECT_EQ(tool_text("counts('" + points() + "')"), "no dataset");
    EXPECT_EQ(tool_text("counts('Gone')"), "no dataset");
    const std::string types = "paste(sapply(c('Wells', 'Terrain', 'Image'), function(n)"
                              " .Call('dataset.type', opened(n))), collapse = ' ')";
    EXPECT_EQ(tool_text(types), "FeatureClass RasterDataset RasterDataset");
}

TEST_F(dorrin_session, json_geometry_gives_null_rows_and_layer_parameters_come_as_text)
{
    CComPtr<stelmar::map_registration> map = open_map();
    ASSERT_EQ(add_feature_layer(map, "Wells", points()), S_OK);
    // With asJson, the one column holds 10 entries, each of them NULL.
    EXPECT_EQ(tool_text("shapes <- .Call('table.select', opened('Wells'), 'geom', list(asJson = TRUE))[[1]]\n"
                        "paste(length(shapes), all(vapply(shapes, is.null, TRUE)))"),
              "10 TRUE");
    // A GPFeatureLayer input reaches R as the layer's name.
    EXPECT_EQ(tool_text("params_in$layer", {{"layer", false, "GPFeatureLayer", "Wells"}}), "Wells");
    EXPECT_EQ(tool_text("env <- .Call('tess_getEnv'); names(env)[1]"), "workspace");
}

// Bound outside a host process, as standalone R is: the runtime binding
// names the bin folder, and a name of the open map is only a catalog path.
TEST(dorrin_standalone, binding_names_the_bin_folder_and_a_layer_name_is_tried_as_a_path)
{
    // No in-process session here: the host access library is loaded directly and asked for its api
    // with false.
    use_dorrin_installation();
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    scratch_folder scratch;
    const std::string store = scratch.file("sample.gpkg");
    fixtures::make_geopackage(store);
    HMODULE library = LoadLibraryW(utf16(TESS_HOST_ACCESS_LIBRARY).c_str());
    ASSERT_NE(library, nullptr);
    auto api = reinterpret_cast<tess::api_function>(GetProcAddress(library, "api"));
    ASSERT_NE(api, nullptr);
    tess::host_api* host = api(false);
    ASSERT_NE(host, nullptr);
    const tess::host_status_record* status = host->host_status();
    EXPECT_EQ(utf8(status->message.c_str()), "");
    // The install folder and the version come from the runtime binding, which has already loaded
    // Mirelm.so by this point.
    EXPECT_EQ(utf8(status->install_dir.c_str()), TESS_HOST_DORRIN_BIN_DIR);
    EXPECT_EQ(status->core_version, (std::array<uint16_t, 4>{TESS_HOST_DORRIN_PRODUCT_VERSION}));
    ASSERT_NE(GetModuleHandleW(u"Mirelm.so"), nullptr);

    CComPtr<stelmar::map_registration> map = open_map();
    const std::string path = store + "/points";
    // Outside a host, the broken layer named as the path does not hide the path, and "Wells" is no
    // catalog path, so it opens nothing.
    ASSERT_EQ(add_feature_layer(map, path, path, false), S_OK);
    ASSERT_EQ(add_feature_layer(map, "Wells", path), S_OK);
    tess::dataset_object* opened = host->open_dataset(utf16(path));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->is_feature_class());
    opened->destroy(1);
    EXPECT_EQ(host->open_dataset(u"Wells"), nullptr);
}

// Product code 2 with no particular version or the installed one binds and
// loads Mirelm.so once; anything else fails and loads nothing.
TEST(dorrin_runtime_binding, binds_the_installed_product_only)
{
    use_dorrin_installation();
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0);
    CComPtr<stelmar::runtime_binding> binding;
    ASSERT_EQ(binding.CoCreateInstance(stelmar::clsid::runtime_binding, nullptr, 0x17), S_OK);
    constexpr int words[] = {TESS_HOST_DORRIN_PRODUCT_VERSION};
    const std::string installed =
        std::to_string(words[0]) + "." + std::to_string(words[1]) + "." + std::to_string(words[2]);
    const struct {
        LONG product;
        std::optional<std::string> version;
        HRESULT expected;
        VARIANT_BOOL bound;
    } cases[] = {
        {1, std::nullopt, E_INVALIDARG, VARIANT_FALSE},
        {3, installed, E_INVALIDARG, VARIANT_FALSE},
        {2, "9.9", E_INVALIDARG, VARIANT_FALSE},
        {2, installed + ".0", E_INVALIDARG, VARIANT_FALSE},
        {2, installed, S_OK, VARIANT_TRUE},
        {2, std::nullopt, S_OK, VARIANT_FALSE},
        {2, "", S_OK, VARIANT_FALSE},
    };
    // The cases run in order, so once a bind succeeds Mirelm.so stays loaded. loaded_before lets a
    // later failing case check only that it loaded nothing new.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.product) + " " + c.version.value_or("<null>"));
        const bool loaded_before = GetModuleHandleW(u"Mirelm.so") != nullptr;
        // Starts TRUE so that a failing bind must write FALSE itself.
        VARIANT_BOOL bound = VARIANT_TRUE;
        CComBSTR version;
        if (c.version) version = utf16(*c.version).c_str();
        EXPECT_EQ(binding->bind(c.product, version, &bound), c.expected);
        EXPECT_EQ(bound, c.bound);
        EXPECT_EQ(GetModuleHandleW(u"Mirelm.so") != nullptr, loaded_before || c.expected == S_OK);
    }
    char16_t path[1024] = {};
    // The loaded module must be the one in the installation's bin folder.
    ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(u"Mirelm.so"), path, 1024), 0u);
    EXPECT_EQ(utf8(path), std::string(TESS_HOST_DORRIN_BIN_DIR) + "/Mirelm.so");
}

// The Dorrin host application: its layers take a definition query and
// selected ids, and R reports the Dorrin installation's bin folder.
TEST(dorrin_tessellon, a_tool_selects_through_the_layers_definition_query)
{
    use_dorrin_installation();
    scratch_folder scratch;
    const std::string store = scratch.file("sample.gpkg");
    fixtures::make_geopackage(store);
    const std::string tool = scratch.file(
        "select.R", "tool_exec <- function(params_in, params_out) {\n"
                    "  .Call('tess_progress_label', 'selecting')\n"
                    "  d <- new('dataset'); .Call('dataset.create', d); .Call('dataset.open', d, 'Wells')\n"
                    "  rows <- .Call('table.select', d, 'count', list(where_clause = 'count < 8', selected = TRUE))\n"
                    "  list(paste(rows$count, collapse = ' '), .Call('tess_initialize')$path)\n}\n");
    const std::string out = scratch.path().string() + "/out";
    const std::string err = scratch.path().string() + "/err";
    // Returns the program's exit status, or -1 when it did not exit normally.
    auto run = [&](const std::string& layer) {
        const std::string command = std::string("'") + TESS_DORRIN_TESSELLON + "' run '" + tool + "' --layer '" +
                                    layer + "' --out counts:GPString --out bin:GPString --progress plain </dev/null >'" +
                                    out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto read = [](const std::string& path) {
        std::ifstream f(path);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string bin = std::string("bin = ") + TESS_HOST_DORRIN_BIN_DIR + "\n";
    // The layer is given as name=kind:path|definition query|ids.
    EXPECT_EQ(run("Wells=feature:" + store + "/points|count >= 5"), 0) << read(err);
    EXPECT_EQ(read(out), "counts = 5 6 7\n" + bin);
    EXPECT_EQ(read(err), "progress: selecting\n");
    // Ids 2, 4 and 7 hold counts 1, 3 and 6. The selection overrides count >= 5, and count < 8
    // keeps all three.
    EXPECT_EQ(run("Wells=feature:" + store + "/points|count >= 5|2,4,7"), 0) << read(err);
    EXPECT_EQ(read(out), "counts = 1 3 6\n" + bin);
    // A non-numeric id makes the program exit with 1 and name the rule on stderr.
    EXPECT_EQ(run("Wells=feature:" + store + "/points||2,x"), 1);
    EXPECT_NE(read(err).find("selected ids are whole numbers"), std::string::npos) << read(err);
}

} // namespace
} // namespace in_process_test
