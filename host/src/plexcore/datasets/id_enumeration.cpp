/*
 * A COM enumerator over a vector of row ids. next returns them in order from an internal position
 * and reset rewinds that position to the first id.
 */
#include "datasets/id_enumeration.h"

#include "com_object.h"

namespace host {
namespace {

class id_enumeration_object final : public com_object<id_enumeration_object, stelmar::enum_ids> {
public:
    explicit id_enumeration_object(std::vector<LONG> ids) : ids_(std::move(ids)) {}

    HRESULT next(LONG* id) override
    {
        if (id == nullptr) return E_POINTER;
        // Past the end, every call returns S_FALSE until reset is called; an empty vector returns
        // S_FALSE from the first call.
        if (position_ >= ids_.size()) return S_FALSE;
        *id = ids_[position_++];
        return S_OK;
    }

    HRESULT reset() override
    {
        position_ = 0;
        return S_OK;
    }

private:
    std::vector<LONG> ids_;
    std::size_t position_ = 0;
};

} // namespace

HRESULT make_id_enumeration(std::vector<LONG> ids, stelmar::enum_ids** out)
{
    // The ids are moved into the new object, so the caller's vector is given up.
    return id_enumeration_object::create_instance(winc::iid_of<stelmar::enum_ids>(), reinterpret_cast<void**>(out),
                                                  std::move(ids));
}

} // namespace host
