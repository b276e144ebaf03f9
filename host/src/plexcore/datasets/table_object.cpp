// Layers without geometry: standalone tables.
#include "datasets/layer_object.h"

namespace host {

class table_object final : public layer_object<table_object> {
public:
    static constexpr LONG dataset_type = stelmar::dataset_type::table;

    explicit table_object(layer_ref ref) : layer_object(std::move(ref)) {}
};

HRESULT open_table_object(layer_ref ref, REFIID riid, void** out)
{
    // Makes the object and hands out its `riid` interface through `out`. The layer reference moves
    // into the new object.
    return table_object::create_instance(riid, out, std::move(ref));
}

} // namespace host
