#include "geoprocessing/environment_file.h"

#include "datasets/text_out.h"
#include "geoprocessing/value_objects.h"
#include "geoprocessing/value_texts.h"
#include "install_folder.h"
#include "regular_file_text.h"
#include "spatial_reference/quiet_gdal_errors.h"

#include <cpl_json.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {
namespace {

// 2^53: integers up to it are exact in a double.
constexpr double exact_integer_limit = 9007199254740992.0;

// A JSON number that is an integer (1000, 1e5, 2.0) in decimal digits, so
// that a GPLong reads it and a text shows it as written; others in the
// shortest form that reads back.
std::u16string json_number_text(double value)
{
    if (std::trunc(value) == value && std::fabs(value) <= exact_integer_limit)
        return integer_text(std::int64_t(value));
    return double_text(value);
}

// A JSON scalar in the value's text form; nullopt for what no text form has.
std::optional<std::u16string> scalar_text(const CPLJSONObject& value)
{
    switch (value.GetType()) {
    case CPLJSONObject::Type::String: return widen_lossy(value.ToString());
    case CPLJSONObject::Type::Integer:
    case CPLJSONObject::Type::Long: return integer_text(value.ToLong());
    case CPLJSONObject::Type::Double: return json_number_text(value.ToDouble());
    case CPLJSONObject::Type::Boolean: return value.ToBool() ? u"true" : u"false";
    default: return std::nullopt;
    }
}

// The offset of the first NUL the file's texts would hold, raw or as the
// escape \u0000: GDAL's JSON strings end there, and a setting would be cut.
std::optional<std::size_t> nul_offset(std::string_view content)
{
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\0') return i;
        if (content[i] != '\\') continue;
        if (content.substr(i + 1, 5) == "u0000") return i;
        ++i; // the escaped character: "\\u0000" is a backslash and "u0000"
    }
    return std::nullopt;
}

std::u16string error_at(const std::string& path, const std::string& where, const std::u16string& what)
{
    return widen_lossy(path) + u": " + widen_lossy(where) + u": " + what;
}

std::u16string last_error_text()
{
    CComPtr<IErrorInfo> info;
    CComBSTR text;
    if (GetErrorInfo(0, &info) == S_OK) info->GetDescription(&text);
    return std::u16string(view_of(text));
}

} // namespace

std::string environment_file_path()
{
    const char* chosen = std::getenv("TESS_HOST_ENVIRONMENT_FILE");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return (install_folder() / "Resources" / "geoprocessing" / "environment.json").string();
}

std::variant<std::vector<environment_entry>, std::u16string> read_environment_file(const std::string& path)
{
    std::string failure;
    const std::optional<std::string> content = read_regular_file(path, failure);
    if (!content) return widen_lossy(path + ": " + failure);
    if (const auto nul = nul_offset(*content))
        return widen_lossy(path + ": at offset " + std::to_string(*nul) +
                           ": a text holds \\u0000, which no setting can hold");
    // GDAL refuses an empty text without a word.
    if (content->empty()) return widen_lossy(path + ": at offset 0: the file is empty, not a JSON array of settings");
    CPLJSONDocument document;
    {
        plexcore::quiet_gdal_errors quiet;
        // GDAL's message names the position ("... (at offset n)").
        if (!document.LoadMemory(*content)) return widen_lossy(path + ": " + quiet.message_or("cannot be read"));
    }
    const CPLJSONObject root = document.GetRoot();
    if (root.GetType() != CPLJSONObject::Type::Array)
        return widen_lossy(path + ": the settings must be a JSON array of {name, type, value}");
    std::vector<environment_entry> entries;
    const CPLJSONArray settings = root.ToArray();
    for (int i = 0; i < settings.Size(); ++i) {
        const std::string where = "setting " + std::to_string(i + 1);
        const CPLJSONObject setting = settings[i];
        const CPLJSONObject name = setting.GetObj("name");
        const CPLJSONObject type = setting.GetObj("type");
        if (setting.GetType() != CPLJSONObject::Type::Object || name.GetType() != CPLJSONObject::Type::String ||
            type.GetType() != CPLJSONObject::Type::String || name.ToString().empty() || type.ToString().empty())
            return error_at(path, where, u"needs a text \"name\" and a text \"type\"");
        const std::u16string type_name = widen_lossy(type.ToString());
        const std::u16string member_type = widen_lossy(setting.GetString("member_type", ""));
        const CPLJSONObject value = setting.GetObj("value");
        CComPtr<stelmar::gp_value> made;
        HRESULT hr = S_OK;
        if (value.GetType() == CPLJSONObject::Type::Array) {
            if (type_name != u"GPMultiValue") return error_at(path, where, u"only a GPMultiValue takes an array");
            std::vector<std::u16string> members;
            const CPLJSONArray listed = value.ToArray();
            for (int m = 0; m < listed.Size(); ++m) {
                auto member = scalar_text(listed[m]);
                if (!member) return error_at(path, where, u"a member is a text, number or boolean");
                members.push_back(std::move(*member));
            }
            hr = make_gp_list_of_members(member_type, members, &made);
        } else {
            std::optional<std::u16string> text;
            if (value.IsValid() && value.GetType() != CPLJSONObject::Type::Null) {
                text = scalar_text(value);
                if (!text) return error_at(path, where, u"\"value\" is a text, number, boolean, array of them or null");
            }
            CComBSTR text_arg;
            if (text) text_arg = CComBSTR(int(text->size()), text->data());
            hr = make_gp_value_from_text(type_name, member_type, text_arg, &made);
        }
        if (FAILED(hr)) return error_at(path, where, last_error_text());
        entries.push_back({widen_lossy(name.ToString()), made});
    }
    return entries;
}

} // namespace host
