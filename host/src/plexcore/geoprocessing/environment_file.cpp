#include "geoprocessing/environment_file.h"

#include "datasets/text_out.h"
#include "geoprocessing/value_objects.h"
#include "geoprocessing/value_texts.h"
#include "install_folder.h"
#include "spatial_reference/quiet_gdal_errors.h"

#include <cpl_json.h>

#include <cstdlib>
#include <filesystem>

namespace host {
namespace {

// A JSON scalar in the value's text form; nullopt for what no text form has.
std::optional<std::u16string> scalar_text(const CPLJSONObject& value)
{
    switch (value.GetType()) {
    case CPLJSONObject::Type::String: return widen_lossy(value.ToString());
    case CPLJSONObject::Type::Integer:
    case CPLJSONObject::Type::Long: return double_text(double(value.ToLong())); // exact below 2^53
    case CPLJSONObject::Type::Double: return double_text(value.ToDouble());
    case CPLJSONObject::Type::Boolean: return value.ToBool() ? u"true" : u"false";
    default: return std::nullopt;
    }
}

// A multi-value may list its members as a JSON array.
std::optional<std::u16string> value_text(const CPLJSONObject& value)
{
    if (value.GetType() != CPLJSONObject::Type::Array) return scalar_text(value);
    std::u16string joined;
    const CPLJSONArray members = value.ToArray();
    for (int i = 0; i < members.Size(); ++i) {
        const auto member = scalar_text(members[i]);
        if (!member) return std::nullopt;
        if (i > 0) joined += u';';
        joined += *member;
    }
    return joined;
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
    CPLJSONDocument document;
    {
        plexcore::quiet_gdal_errors quiet;
        // GDAL's message names the position ("... (at offset n)").
        if (!document.Load(path)) return widen_lossy(path + ": " + quiet.message_or("cannot be read"));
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
        const CPLJSONObject value = setting.GetObj("value");
        std::optional<std::u16string> text;
        if (value.IsValid() && value.GetType() != CPLJSONObject::Type::Null) {
            text = value_text(value);
            if (!text) return error_at(path, where, u"\"value\" is a text, number, boolean, array of them or null");
        }
        CComBSTR text_arg;
        if (text) text_arg = CComBSTR(int(text->size()), text->data());
        CComPtr<stelmar::gp_value> made;
        const std::u16string member_type = widen_lossy(setting.GetString("member_type", ""));
        if (FAILED(make_gp_value_from_text(widen_lossy(type.ToString()), member_type, text_arg, &made)))
            return error_at(path, where, last_error_text());
        entries.push_back({widen_lossy(name.ToString()), made});
    }
    return entries;
}

} // namespace host
