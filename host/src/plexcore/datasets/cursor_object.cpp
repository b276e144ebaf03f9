/*
 * Cursor objects over a cursor_state that they share with their rows. next_row advances the
 * reader, or on its first call takes the row that prime_cursor already reached. It then hands out
 * either the single current_row_object, which reads values from the reader on demand, or a new
 * row_snapshot_object holding a copy of every field's value and the oid. When the rows run out or
 * a step fails, end() drops the reader, which releases the layer immediately. Later calls then
 * return S_FALSE, and a recycled row reports that it stands on no row.
 */
#include "datasets/cursor_object.h"

#include "com_object.h"
#include "datasets/object_support.h"

#include <vector>

namespace host {
namespace {

HRESULT check_index(const cursor_state& state, LONG index, VARIANT* value)
{
    if (value == nullptr) return E_POINTER;
    // Valid indexes run from 0 to the number of records in the plan, minus one.
    if (index < 0 || std::size_t(index) >= state.plan.records.size())
        return index_outside("field", index, state.plan.records.size());
    return S_OK;
}

HRESULT no_current_row() { return report_failure(E_UNEXPECTED, u"the cursor stands on no row"); }

// The row of a recycling cursor: the reader's current row, read on demand.
class current_row_object final : public com_object<current_row_object, stelmar::row> {
public:
    // Counted in and out at every row, on the host thread only (com_object.h).
    static constexpr bool apartment_counted = true;

    // The state is shared, so this row outlives the cursor; once the cursor has ended, has_row is
    // false and every read fails with no_current_row.
    explicit current_row_object(std::shared_ptr<cursor_state> state) : state_(std::move(state)) {}

    HRESULT get_value(LONG index, VARIANT* value) override
    {
        if (const HRESULT hr = check_index(*state_, index, value); hr != S_OK) return hr;
        if (!state_->has_row) return no_current_row();
        // The value comes straight from the reader's current row, so it changes as soon as the
        // cursor moves on.
        return guarded([&] { return state_->reader->value(std::size_t(index), true, value); });
    }

    HRESULT get_oid(LONG* oid) override
    {
        if (oid == nullptr) return E_POINTER;
        if (!state_->has_row) return no_current_row();
        *oid = LONG(state_->reader->oid());
        return S_OK;
    }

private:
    std::shared_ptr<cursor_state> state_;
};

// A row of a non-recycling cursor: its values as they were read.
class row_snapshot_object final : public com_object<row_snapshot_object, stelmar::row> {
public:
    row_snapshot_object(std::vector<CComVariant> values, LONG oid) : values_(std::move(values)), oid_(oid) {}

    HRESULT get_value(LONG index, VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        if (index < 0 || std::size_t(index) >= values_.size())
            return index_outside("field", index, values_.size());
        // VariantCopy clears its destination first, so the caller's uninitialized VARIANT is
        // initialized before the copy.
        VariantInit(value);
        return VariantCopy(value, &values_[std::size_t(index)]);
    }

    HRESULT get_oid(LONG* oid) override { return put_long(oid_, oid); }

private:
    std::vector<CComVariant> values_;
    LONG oid_;
};

class cursor_object final : public com_object<cursor_object, stelmar::cursor> {
public:
    cursor_object(std::shared_ptr<cursor_state> state, bool recycling)
        : state_(std::move(state)), recycling_(recycling)
    {
    }

    HRESULT get_fields(stelmar::fields** collection) override { return hand_out(state_->fields, collection); }

    HRESULT next_row(stelmar::row** item) override
    {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        // A failure, whether returned or thrown inside advance, ends the cursor, so a broken read
        // never leaves the layer held open.
        const HRESULT hr = guarded([&] { return advance(item); });
        if (FAILED(hr)) end();
        return hr;
    }

private:
    HRESULT advance(stelmar::row** item)
    {
        // A null reader means the cursor has already ended; it keeps returning S_FALSE.
        if (!state_->reader) return S_FALSE;
        // The first call after prime_cursor uses the outcome already found rather than moving
        // again, which would skip the first row; clearing primed makes every later call move the
        // reader.
        const bool moved = state_->primed ? state_->has_row : state_->reader->next();
        state_->primed = false;
        state_->has_row = moved;
        if (!moved) {
            end();
            return S_FALSE;
        }
        if (recycling_) {
            // The row object is made once and reused for every row; CopyTo gives the caller its
            // own reference each time.
            if (!row_) {
                const HRESULT hr = current_row_object::create_instance(
                    winc::iid_of<stelmar::row>(), reinterpret_cast<void**>(&row_), state_);
                if (FAILED(hr)) return hr;
            }
            row_.CopyTo(item);
            return S_OK;
        }
        // A snapshot reads every field without reuse; if any read fails, that failure is returned
        // and next_row ends the cursor.
        std::vector<CComVariant> values(state_->plan.records.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const HRESULT hr = state_->reader->value(i, false, &values[i]);
            if (FAILED(hr)) return hr;
        }
        return row_snapshot_object::create_instance(winc::iid_of<stelmar::row>(), reinterpret_cast<void**>(item),
                                                    std::move(values), LONG(state_->reader->oid()));
    }

    // No more rows: the reader lets go of the layer now, not at release.
    void end() noexcept
    {
        state_->has_row = false;
        state_->primed = false;
        state_->reader.reset();
    }

    std::shared_ptr<cursor_state> state_;
    bool recycling_;
    CComPtr<stelmar::row> row_;
};

} // namespace

void prime_cursor(cursor_state& state)
{
    // With no reader, the cursor starts with no row, and its first next_row returns S_FALSE.
    state.has_row = state.reader && state.reader->next();
    state.primed = true;
}

HRESULT make_cursor(std::shared_ptr<cursor_state> state, bool recycling, stelmar::cursor** out)
{
    return cursor_object::create_instance(winc::iid_of<stelmar::cursor>(), reinterpret_cast<void**>(out),
                                          std::move(state), recycling);
}

} // namespace host
