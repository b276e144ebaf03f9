/*
 * Wraps the process environment in Win32 and CRT style calls: every read goes through read_env and
 * every change through write_env, which check the name and hold one mutex around getenv, setenv
 * and unsetenv. Wide entry points first narrow names and values to UTF-8. env_result turns a
 * looked-up value into the Win32 return convention, converting to UTF-16 when the buffer is wide.
 * An empty value passed to the _wputenv pair removes the variable.
 */
#include "winc/system.h"

#include "system_internal.h"
#include "winc/text.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using namespace winc::detail;

// getenv hands out pointers into the environment block; winc's own readers
// and writers take this lock so a value is copied before it can change.
std::mutex env_mutex;

bool valid_name(const char* name)
{
    // A name must be non-null, non-empty and free of '=', since '=' separates a name from its
    // value in the environment.
    return name && *name && !std::strchr(name, '=');
}

std::optional<std::string> read_env(const char* name)
{
    if (!valid_name(name)) return std::nullopt;
    std::lock_guard lock(env_mutex);
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// A NULL value removes the variable.
bool write_env(const char* name, const char* value)
{
    if (!valid_name(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(env_mutex);
    // The 1 makes setenv overwrite an existing value instead of keeping it.
    int rc = value ? setenv(name, value, 1) : unsetenv(name);
    if (rc != 0) {
        // The errno left by setenv or unsetenv is mapped to a Win32 code for GetLastError.
        SetLastError(error_from_errno(errno));
        return false;
    }
    return true;
}

template <class Char> DWORD env_result(const std::optional<std::string>& value, Char* buffer, DWORD size)
{
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // A missing variable and an empty one both return 0; only GetLastError tells them apart,
    // ERROR_ENVVAR_NOT_FOUND against ERROR_SUCCESS.
    if (value->empty()) {
        if (buffer && size > 0) buffer[0] = Char(0);
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    // Narrow buffers get the stored UTF-8 bytes unchanged; wide ones get a UTF-16 conversion,
    // which fails on bytes that are not valid UTF-8.
    if constexpr (sizeof(Char) == 1) {
        return copy_out(*value, buffer, size);
    } else {
        bool ok = false;
        std::u16string wide = winc::utf8_to_utf16(*value, &ok);
        if (!ok) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return copy_out(wide, buffer, size);
    }
}

BOOL set_env_wide(const char16_t* name, const char16_t* value)
{
    bool name_ok = false, value_ok = false;
    auto n = narrow(name, name_ok);
    auto v = narrow(value, value_ok);
    if (!name_ok || !value_ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
    }
    // An empty optional from narrow becomes a null pointer: write_env refuses it as a name and, as
    // a value, removes the variable.
    return write_env(n ? n->c_str() : nullptr, v ? v->c_str() : nullptr);
}

} // namespace

std::optional<std::string> winc::detail::environment_value(const char* name)
{
    return read_env(name);
}

extern "C" {

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    return env_result(read_env(name), buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    bool ok = false;
    auto n = narrow(name, ok);
    // A name that is not valid UTF-16 cannot have been set.
    return env_result(ok && n ? read_env(n->c_str()) : std::nullopt, buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    return write_env(name, value) ? TRUE : FALSE;
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    return set_env_wide(name, value);
}

int _wputenv_s(const char16_t* name, const char16_t* value)
{
    // Unlike SetEnvironmentVariableW, an empty value removes the variable, and failures come back
    // as a return code rather than in errno.
    if (!name || !value) return EINVAL;
    return set_env_wide(name, *value ? value : nullptr) ? 0 : EINVAL;
}

int _wputenv(const char16_t* assignment)
{
    if (!assignment) {
        errno = EINVAL;
        return -1;
    }
    std::u16string text(assignment);
    size_t eq = text.find(u'=');
    // eq == 0 rejects an empty name such as "=x"; npos rejects text with no '='. "A=b=c" splits at
    // the first '=' into name A and value "b=c".
    if (eq == 0 || eq == std::u16string::npos) {
        errno = EINVAL;
        return -1;
    }
    std::u16string name = text.substr(0, eq);
    std::u16string value = text.substr(eq + 1);
    // A trailing '=', as in "A=", removes A.
    if (!set_env_wide(name.c_str(), value.empty() ? nullptr : value.c_str())) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

} // extern "C"
