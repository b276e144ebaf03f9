/*
 * Implements a COM JSON writer that passes each block of UTF-8 text to the memory stream set with
 * put_stream; writing before a stream is set fails with E_UNEXPECTED.
 */
#include "com_object.h"

#include "stelmar/json.h"

#include "winc/atl.h"

namespace host {
namespace {

class json_writer_object final : public com_object<json_writer_object, stelmar::json_writer> {
public:
    HRESULT put_stream(stelmar::memory_stream* stream) override
    {
        // A null stream is accepted, and later writes then fail.
        stream_ = stream;
        return S_OK;
    }
    HRESULT write_text(const BYTE* utf8, ULONG length) override
    {
        if (!stream_) return report_failure(E_UNEXPECTED, u"the JSON writer has no stream to write to");
        return stream_->write(utf8, length);
    }

private:
    CComPtr<stelmar::memory_stream> stream_;
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_json_writer(REFIID riid, void** out) { return host::json_writer_object::create_instance(riid, out); }

} // namespace plexcore
