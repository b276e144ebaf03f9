// Insert cursors: rows from row buffers into the layer, committed or synced
// as the store's kind allows (see stelmar/insert_cursor.h).
#include "com_object.h"
#include "datasets/gdal_errors.h"
#include "datasets/layer_dataset.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "writing/insert_cursor_object.h"
#include "writing/row_buffer_object.h"

#include "stelmar/insert_cursor.h"

#include <ogrsf_frmts.h>

#include <stdexcept>

namespace host {
namespace {

class insert_cursor_object final : public com_object<insert_cursor_object, stelmar::insert_cursor> {
public:
    insert_cursor_object(layer_ref ref, bool buffered) : ref_(std::move(ref)), buffered_(buffered)
    {
        ref_.store->for_update();
        ref_.layer();
    }

    // Rows held back are committed or synced now, and a new GeoPackage
    // table gets its spatial index; a failure here has nobody to report to,
    // and the store's last object tries both again when it goes.
    ~insert_cursor_object()
    {
        try {
            finish();
        } catch (...) {
        }
    }

    HRESULT insert_row(stelmar::row_buffer* buffer, VARIANT* new_oid) override
    {
        row_source* row = source_of(buffer);
        if (row == nullptr) return report_failure(E_INVALIDARG, u"the row buffer is not one of this dataset");
        return guarded([&]() -> HRESULT {
            store_handle& store = *ref_.store;
            store.for_update();
            OGRLayer& layer = ref_.layer();
            if (buffered_) store.hold_rows();
            OGRFeature& feature = row->feature();
            feature.SetFID(OGRNullFID);
            gdal_quiet quiet;
            const OGRErr stored = layer.CreateFeature(&feature);
            const GIntBig oid = feature.GetFID();
            feature.SetFID(OGRNullFID);
            if (stored != OGRERR_NONE)
                return report_failure(E_FAIL, quiet.message("cannot store the row in '" + ref_.name + "'"));
            if (buffered_)
                store.row_held();
            else
                sync();
            if (new_oid != nullptr) {
                new_oid->vt = VT_I4;
                new_oid->lVal = LONG(oid);
            }
            return S_OK;
        });
    }

    HRESULT flush() override
    {
        return guarded([&] {
            finish();
            return S_OK;
        });
    }

private:
    // The buffer's rows when it is one of this dataset's, else null; the
    // answer for the last buffer is kept (writers pass the same one each row,
    // and the reference held keeps its address from naming another).
    row_source* source_of(stelmar::row_buffer* buffer)
    {
        if (buffer == nullptr) return nullptr;
        if (buffer == last_buffer_.p) return last_source_;
        row_source* row = row_source_of(buffer);
        if (row == nullptr || row->source().store.get() != ref_.store.get() ||
            !same_name(row->source().name, ref_.name))
            return nullptr;
        last_buffer_ = buffer;
        last_source_ = row;
        return row;
    }

    // The load is over: the indexes it left for later, then its last rows.
    void finish()
    {
        if (!ref_.store->removed()) ref_.store->build_owed_spatial_indexes();
        sync();
    }

    void sync()
    {
        store_handle& store = *ref_.store;
        if (store.removed()) return;
        if (store.kind() == store_kind::sqlite) {
            store.commit_rows();
            return;
        }
        OGRLayer* layer = ref_.find();
        if (layer == nullptr) return;
        gdal_quiet quiet;
        if (layer->SyncToDisk() != OGRERR_NONE)
            throw std::runtime_error(quiet.message("cannot write the rows of '" + ref_.name + "'"));
    }

    layer_ref ref_;
    bool buffered_;
    CComPtr<stelmar::row_buffer> last_buffer_;
    row_source* last_source_ = nullptr;
};

} // namespace

HRESULT make_insert_cursor(const layer_ref& ref, bool buffered, stelmar::insert_cursor** out)
{
    return insert_cursor_object::create_instance(winc::iid_of<stelmar::insert_cursor>(),
                                                 reinterpret_cast<void**>(out), ref, buffered);
}

} // namespace host
