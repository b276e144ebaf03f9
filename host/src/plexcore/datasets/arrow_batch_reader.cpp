/*
 * Reads a layer's rows through GDAL's Arrow stream, one batch at a time, and turns the current
 * row's columns into VARIANTs as the read plan asks. open first tests a where clause with a single
 * feature read. It then opens the stream with the feature id as the first child and maps each
 * planned field to a stream child by name; a missing field or an unsuitable storage refuses the
 * whole stream. next walks the rows of the batch in hand and calls next_batch at its end, and
 * next_batch reopens the stream and skips the rows already fetched whenever the layer was acquired
 * again. value and the typed accessors read the current row straight from the Arrow buffers.
 */
#include "datasets/arrow_batch_reader.h"

#include "datasets/gdal_messages.h"
#include "datasets/sqlite_connection.h"
#include "datasets/ole_dates.h"
#include "datasets/read_cancel.h"
#include "datasets/row_values.h"
#include "datasets/stored_dates.h"

#include <cpl_string.h>
#include <ogrsf_frmts.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace host {
namespace {

using storage = arrow_batch_reader::storage;
using column = arrow_batch_reader::column;

// The storage of an Arrow format text, and the unit of times.
column column_of(const char* format)
{
    // A format not matched below returns the column as default-constructed, and fits then decides
    // whether a field can use it.
    column c;
    const std::string_view f(format ? format : "");
    // One-character formats are the primitive types; any other letter leaves the default storage.
    if (f.size() == 1) {
        switch (f[0]) {
        case 'b': c.kind = storage::boolean; break;
        case 'c': c.kind = storage::int8; break;
        case 'C': c.kind = storage::uint8; break;
        case 's': c.kind = storage::int16; break;
        case 'S': c.kind = storage::uint16; break;
        case 'i': c.kind = storage::int32; break;
        case 'I': c.kind = storage::uint32; break;
        case 'l': c.kind = storage::int64; break;
        case 'L': c.kind = storage::uint64; break;
        case 'f': c.kind = storage::float32; break;
        case 'g': c.kind = storage::float64; break;
        case 'u': c.kind = storage::utf8; break;
        case 'U': c.kind = storage::large_utf8; break;
        case 'z': c.kind = storage::binary; break;
        case 'Z': c.kind = storage::large_binary; break;
        default: break;
        }
        return c;
    }
    // Maps a unit letter to units per second, with 0 for an unknown letter, which rejects the
    // format; for example, 'u' gives 1000000.
    const auto unit = [](char u) -> int64_t {
        switch (u) {
        case 's': return 1;
        case 'm': return 1000;
        case 'u': return 1000000;
        case 'n': return 1000000000;
        default: return 0;
        }
    };
    // Dates are "tdD" (days) and "tdm" (milliseconds). A timestamp is "ts", a unit letter, ':' and
    // an optional zone, so "tsu:UTC" becomes a timestamp with 1000000 units per second. A time is
    // "tt" and a unit: 32-bit for seconds and milliseconds, 64-bit for micro- and nanoseconds.
    if (f == "tdD") {
        c.kind = storage::date_days;
    } else if (f == "tdm") {
        c.kind = storage::date_ms;
    } else if (f.size() >= 4 && f.substr(0, 2) == "ts" && f[3] == ':' && unit(f[2]) != 0) {
        // The time zone after the colon is not applied (ole_dates.h).
        c.kind = storage::timestamp;
        c.units_per_second = unit(f[2]);
    } else if (f.size() == 3 && f.substr(0, 2) == "tt" && unit(f[2]) != 0) {
        c.kind = f[2] == 's' || f[2] == 'm' ? storage::time32 : storage::time64;
        c.units_per_second = unit(f[2]);
    }
    return c;
}

// Assumes the storage enumerators from boolean through uint64 are consecutive.
bool integral(storage s) { return s >= storage::boolean && s <= storage::uint64; }
bool textual(storage s) { return s == storage::utf8 || s == storage::large_utf8; }
bool binary(storage s) { return s == storage::binary || s == storage::large_binary; }

// Whether values of that storage can become the kind's VARIANT.
bool fits(value_kind kind, storage s)
{
    // Real kinds also take integer storages, which real() widens. A none field accepts any storage
    // because value() never reads its column.
    switch (kind) {
    case value_kind::oid:
    case value_kind::i2:
    case value_kind::i4:
    case value_kind::i64: return integral(s);
    case value_kind::r4:
    case value_kind::r8: return s == storage::float32 || s == storage::float64 || integral(s);
    case value_kind::text:
    case value_kind::text_form: return textual(s);
    case value_kind::date: return s == storage::date_days || s == storage::date_ms || s == storage::timestamp;
    case value_kind::time: return s == storage::time32 || s == storage::time64;
    case value_kind::blob:
    case value_kind::geometry: return binary(s);
    case value_kind::none: return true;
    }
    return false;
}

// Reads element `slot` of buffer `buffer` as T, with no bounds check. In the Arrow layout, buffer
// 0 is the validity bitmap, buffer 1 the values or offsets, and buffer 2 the string or binary
// data.
template <class T> T at(const ArrowArray& array, int buffer, int64_t slot)
{
    return static_cast<const T*>(array.buffers[buffer])[slot];
}

} // namespace

// A non-positive batch size falls back to 65536 rows per batch.
arrow_batch_reader::arrow_batch_reader(layer_ref ref, const read_plan& plan, int batch_rows)
    : layer_session(std::move(ref), plan), batch_rows_(batch_rows > 0 ? batch_rows : 65536)
{
    // The geometry converter exists only when the plan reads geometry, and value() dereferences it
    // for geometry fields.
    if (plan.wants_geometry()) geometry_.emplace(*plan.records[plan.geometry_index].geometry);
}

arrow_batch_reader::~arrow_batch_reader()
{
    release_batch();
    finish();
}

bool arrow_batch_reader::open()
{
    // The cancellable read covers the whole open: the probe and the opening of the stream.
    cancellable_read reading(source().name);
    bool fresh = false;
    OGRLayer& layer = acquire(fresh);
    if (!plan().where.empty()) {
        // Some drivers only find out at the first read that a clause is
        // wrong, and a stream says less about why than a feature read.
        gdal_messages messages;
        // If this read yields no feature and there is also an interruption or a driver message,
        // the clause failed; no feature and no message is just an empty result.
        std::unique_ptr<OGRFeature> first(layer.GetNextFeature());
        if (!first && (reading.interrupted() || !messages.empty())) {
            finish();
            // The cancellation gets its check before the clause error is thrown.
            reading.check();
            throw std::runtime_error(with_sqlite_reason(
                messages.text("the where clause '" + plan().where + "' is not valid for '" + source().name + "'"),
                source().store->gdal()));
        }
        // Rewinds so that the stream starts at the first row, not after the probed one.
        layer.ResetReading();
    }
    open_stream(layer);
    // A missing stream or an unmappable schema ends the session and reports false instead of
    // throwing.
    if (stream_.release == nullptr || !map_columns()) {
        finish();
        return false;
    }
    return true;
}

void arrow_batch_reader::open_stream(OGRLayer& layer)
{
    // Messages on this thread during the attempt go to `quiet`, which is never read.
    // worker_messages_ is created before the stream starts so that it catches messages from the
    // driver's reading thread.
    gdal_messages quiet;
    CPLStringList options;
    // INCLUDE_FID puts the feature id into the stream, and map_columns expects it as child 0.
    // MAX_FEATURES_IN_BATCH caps each batch at batch_rows_.
    options.SetNameValue("INCLUDE_FID", "YES");
    options.SetNameValue("MAX_FEATURES_IN_BATCH", std::to_string(batch_rows_).c_str());
    // A zeroed stream has a null release, which every method takes as "no open stream", so a
    // failed call is left in that state.
    stream_ = {};
    worker_messages_.emplace();
    if (!layer.GetArrowStream(&stream_, options.List())) {
        stream_ = {};
        worker_messages_.reset();
    }
}

bool arrow_batch_reader::map_columns()
{
    ArrowSchema schema{};
    if (stream_.get_schema(&stream_, &schema) != 0) return false;
    // Releases the schema on every return, including the early false ones.
    struct schema_holder {
        ArrowSchema& s;
        ~schema_holder()
        {
            if (s.release) s.release(&s);
        }
    } holder{schema};
    // Children are indexed by name; of duplicate names, only the first child is kept.
    std::map<std::string, int, std::less<>> children;
    for (int64_t i = 0; i < schema.n_children; ++i)
        if (schema.children[i] && schema.children[i]->name) children.emplace(schema.children[i]->name, int(i));
    const auto find = [&](std::string_view name) {
        const auto found = children.find(name);
        return found == children.end() ? -1 : found->second;
    };

    // The object id leads when the stream includes it.
    if (schema.n_children == 0) return false;
    // Child 0 must be of integer storage to serve as the object id; otherwise the stream is
    // refused.
    oid_ = column_of(schema.children[0]->format);
    oid_.child = 0;
    if (!integral(oid_.kind)) return false;

    OGRFeatureDefn& definition = *source().layer().GetLayerDefn();
    // Holds one column per planned record. Oid and none fields keep the default column, since
    // value() serves them without one.
    columns_.assign(plan().records.size(), column{});
    for (std::size_t i = 0; i < plan().records.size(); ++i) {
        const field_plan& field = plan().fields[i];
        if (field.kind == value_kind::none || field.kind == value_kind::oid) continue;
        int index = -1;
        // Geometry comes from the layer's first geometry field, or from a child named wkb_geometry
        // when the layer gives no name.
        if (field.kind == value_kind::geometry) {
            const char* name = definition.GetGeomFieldCount() > 0 ? definition.GetGeomFieldDefn(0)->GetNameRef() : "";
            index = find(name && *name ? name : "wkb_geometry");
        } else if (const OGRFieldDefn* ogr = definition.GetFieldDefn(field.ogr_index)) {
            index = find(ogr->GetNameRef());
        }
        // Neither a missing child (-1) nor child 0, the object id, can serve a field. Such a
        // field, or one whose storage does not fit its kind, refuses the whole stream.
        if (index <= 0) return false;
        column c = column_of(schema.children[index]->format);
        c.child = index;
        if (!fits(field.kind, c.kind)) return false;
        columns_[i] = c;
    }
    mapped_ = true;
    return true;
}

void arrow_batch_reader::drop_layer_state() noexcept
{
    // The batch in hand stays valid without its stream and is served to
    // its end; the stream is opened again when the next one is needed.
    if (stream_.release == nullptr) return;
    // A stream of a deleted layer may point into it: left unreleased.
    if (live_layer() != nullptr) stream_.release(&stream_);
    stream_ = {};
    worker_messages_.reset();
}

void arrow_batch_reader::release_batch() noexcept
{
    if (batch_.release) batch_.release(&batch_);
    batch_ = {};
    // A row_ of -1 tells oid() and value() that there is no current row.
    row_ = -1;
}

void arrow_batch_reader::fail_read(OGRLayer& layer, int code)
{
    // The reason is sought in this order: the stream's own last error, then the failures recorded
    // from the driver's thread joined by "; ", then a fresh feature read.
    std::string reason;
    if (stream_.get_last_error)
        if (const char* text = stream_.get_last_error(&stream_)) reason = text;
    // What the driver reported from the thread it reads on.
    if (reason.empty() && worker_messages_)
        for (const std::string& failure : worker_messages_->failures()) reason += (reason.empty() ? "" : "; ") + failure;
    if (reason.empty()) {
        // The stream gave no reason: a feature read usually does.
        drop_layer_state();
        gdal_messages messages;
        layer.ResetReading();
        std::unique_ptr<OGRFeature> probe(layer.GetNextFeature());
        reason = messages.empty() ? "" : messages.text("").substr(2);
        reason = with_sqlite_reason(reason, source().store->gdal());
        if (reason.starts_with("; ")) reason.erase(0, 2);
        if (reason.empty()) reason = "the driver's stream failed with error " + std::to_string(code);
    }
    // Ends the session and marks the reader ended, so that later next() calls return false without
    // reading.
    finish();
    ended_ = true;
    throw std::runtime_error("cannot read the rows of '" + source().name + "': " + reason);
}

bool arrow_batch_reader::next_batch()
{
    // The previous batch is released before anything can throw, so row_ never points into a
    // released batch.
    release_batch();
    cancellable_read reading(source().name);
    reading.check();
    bool fresh = false;
    OGRLayer& layer = acquire(fresh);
    // When the layer was acquired again the stream's position is lost, and the new stream skips
    // the rows already fetched. For example, with fetched_ 150000 and 65536-row batches, the first
    // batch leaves skip_ at 84464 and the second at 18928. The third then becomes current with
    // row_ 18927 and fetched_ 196608.
    if (fresh || stream_.release == nullptr) {
        // Another reader used the layer: a new stream, past what was read.
        drop_layer_state();
        open_stream(layer);
        // A reopened stream must map as before; if it does not, this throws instead of returning
        // false.
        if (stream_.release == nullptr || !map_columns())
            throw std::runtime_error("cannot read the rows of '" + source().name + "' again");
        skip_ = fetched_;
    }
    for (;;) {
        ArrowArray next{};
        gdal_messages messages;
        if (const int code = stream_.get_next(&stream_, &next); code != 0) {
            // An interruption ends the reader and gets its check before the failure is reported.
            if (reading.interrupted()) {
                finish();
                ended_ = true;
                reading.check();
            }
            fail_read(layer, code);
        }
        // A null release marks the end of the stream.
        if (next.release == nullptr) {
            reading.check(); // an interrupted stream may end early
            return false;
        }
        // Batches that lie wholly within the rows still to skip, empty ones included, are released
        // and passed over.
        if (next.length <= skip_) {
            skip_ -= next.length;
            next.release(&next);
            continue;
        }
        batch_ = next;
        // row_ sits one before the first unread row because next() increments before it uses the
        // row.
        row_ = skip_ - 1;
        fetched_ += next.length - skip_;
        skip_ = 0;
        return true;
    }
}

bool arrow_batch_reader::next()
{
    if (ended_) return false;
    for (;;) {
        // The loop comes back after next_batch only to take the first row of the new batch;
        // next_batch never returns an empty batch.
        if (batch_.release && row_ + 1 < batch_.length) {
            ++row_;
            return true;
        }
        if (!next_batch()) {
            // At the end of the rows the batch and the session are released, and ended_ keeps
            // later calls from reading.
            ended_ = true;
            release_batch();
            finish();
            return false;
        }
    }
}

bool arrow_batch_reader::is_null(const column& c) const
{
    const ArrowArray& array = *child(c);
    // With no bitmap or a null count of zero, every value is present; otherwise a clear bit marks
    // a null. For example, slot 10 reads bit 2 of byte 1.
    if (array.null_count == 0 || array.buffers[0] == nullptr) return false;
    const int64_t bit = slot(array);
    return ((static_cast<const std::uint8_t*>(array.buffers[0])[bit >> 3] >> (bit & 7)) & 1) == 0;
}

int64_t arrow_batch_reader::integer(const column& c) const
{
    const ArrowArray& a = *child(c);
    const int64_t s = slot(a);
    switch (c.kind) {
    // Booleans are bit-packed and addressed like the validity bitmap.
    case storage::boolean: return (at<std::uint8_t>(a, 1, s >> 3) >> (s & 7)) & 1;
    case storage::int8: return at<int8_t>(a, 1, s);
    case storage::uint8: return at<std::uint8_t>(a, 1, s);
    case storage::int16: return at<int16_t>(a, 1, s);
    case storage::uint16: return at<std::uint16_t>(a, 1, s);
    case storage::int32: return at<int32_t>(a, 1, s);
    case storage::uint32: return at<std::uint32_t>(a, 1, s);
    case storage::int64: return at<int64_t>(a, 1, s);
    // Values above 2^63 - 1 come out negative.
    case storage::uint64: return int64_t(at<std::uint64_t>(a, 1, s));
    default: return 0;
    }
}

double arrow_batch_reader::real(const column& c) const
{
    const ArrowArray& a = *child(c);
    switch (c.kind) {
    case storage::float32: return at<float>(a, 1, slot(a));
    case storage::float64: return at<double>(a, 1, slot(a));
    // Integer storages are read through integer() and widened, as fits admits them for real kinds.
    default: return double(integer(c));
    }
}

std::string_view arrow_batch_reader::bytes(const column& c) const
{
    const ArrowArray& a = *child(c);
    const int64_t s = slot(a);
    const char* data = static_cast<const char*>(a.buffers[2]);
    // Offsets in buffer 1 bound each value in the data of buffer 2; they are 64-bit for the large
    // kinds and 32-bit otherwise. For example, offsets 0, 3, 7 give slot 1 the four bytes from 3
    // to 7.
    if (c.kind == storage::large_utf8 || c.kind == storage::large_binary) {
        const int64_t begin = at<int64_t>(a, 1, s), end = at<int64_t>(a, 1, s + 1);
        return {data + begin, std::size_t(end - begin)};
    }
    const int32_t begin = at<int32_t>(a, 1, s), end = at<int32_t>(a, 1, s + 1);
    return {data + begin, std::size_t(end - begin)};
}

double arrow_batch_reader::date(const column& c, bool early_dates_late) const
{
    const ArrowArray& a = *child(c);
    const int64_t s = slot(a);
    switch (c.kind) {
    // With early_dates_late, a day before the epoch is taken one second earlier, so day -1 becomes
    // -86401 seconds.
    case storage::date_days: {
        const int32_t day = at<int32_t>(a, 1, s);
        return early_dates_late && day < 0 ? ole_date_of_seconds(day * 86400.0 - 1.0) : ole_date(day, 0.0);
    }
    case storage::date_ms:
    case storage::timestamp: {
        const int64_t per_second = c.kind == storage::date_ms ? 1000 : c.units_per_second;
        int64_t units = at<int64_t>(a, 1, s);
        // Negative millisecond and timestamp values get the same one-second shift: -1 at 1000
        // units per second becomes -1001.
        if (early_dates_late && units < 0) units -= per_second;
        return ole_date_of_units(units, per_second);
    }
    // Times are seconds past the start of ole_day_zero, so a "ttm" value of 3600000 is 3600
    // seconds; early_dates_late does not affect them.
    case storage::time32: return ole_date(ole_day_zero, double(at<int32_t>(a, 1, s)) / double(c.units_per_second));
    case storage::time64: return ole_date(ole_day_zero, double(at<int64_t>(a, 1, s)) / double(c.units_per_second));
    default: return 0.0;
    }
}

bool arrow_batch_reader::at_day_zero(const column& c) const
{
    const ArrowArray& a = *child(c);
    // True when the stored value is the epoch itself, read at the width of its storage.
    return c.kind == storage::date_days ? at<int32_t>(a, 1, slot(a)) == 0 : at<int64_t>(a, 1, slot(a)) == 0;
}

bool arrow_batch_reader::day_zero_is_stored(const field_plan& field)
{
    const OGRFieldDefn* definition = source().layer().GetLayerDefn()->GetFieldDefn(field.ogr_index);
    // Without a field definition, the zero is kept as a stored value.
    if (definition == nullptr) return true;
    // The check is made at the first zero date and reused for the reader's remaining rows.
    if (!day_zero_) day_zero_ = std::make_unique<day_zero_check>(source().store->path(), source().name);
    return day_zero_->has_value(oid(), definition->GetNameRef());
}

int64_t arrow_batch_reader::oid() const
{
    // Returns -1 when no row is current.
    return batch_.release && row_ >= 0 ? integer(oid_) : -1;
}

HRESULT arrow_batch_reader::value(std::size_t index, bool reuse, VARIANT* out)
{
    // Valid only after next() has returned true and while that batch is held.
    if (batch_.release == nullptr || row_ < 0) return E_UNEXPECTED;
    const field_plan& field = plan().fields[index];
    if (field.kind == value_kind::none) {
        put_null(out);
        return S_OK;
    }
    if (field.kind == value_kind::oid) {
        put_oid(integer(oid_), out);
        return S_OK;
    }
    const column& c = columns_[index];
    // A field without a mapped child, or with its bit clear in the validity bitmap, comes out as
    // null.
    if (c.child < 0 || is_null(c)) {
        put_null(out);
        return S_OK;
    }
    switch (field.kind) {
    case value_kind::i2: put_i2(int(integer(c)), out); return S_OK;
    case value_kind::i4: put_i4(LONG(integer(c)), out); return S_OK;
    // 64-bit integers are delivered as doubles, which are exact only up to 2^53 in magnitude.
    case value_kind::i64: put_r8(double(integer(c)), out); return S_OK;
    case value_kind::r4: put_r4(float(real(c)), out); return S_OK;
    case value_kind::r8: put_r8(real(c), out); return S_OK;
    case value_kind::text:
    case value_kind::text_form: return put_utf8_value(bytes(c), out);
    case value_kind::date:
        // A zero date counts as null unless the store holds a value in that field for this row's
        // object id.
        if (at_day_zero(c) && !day_zero_is_stored(field)) {
            put_null(out);
            return S_OK;
        }
        put_date(date(c, field.early_dates_late), out);
        return S_OK;
    case value_kind::time: put_date(date(c, field.early_dates_late), out); return S_OK;
    case value_kind::blob: {
        const std::string_view b = bytes(c);
        return put_bytes(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), out);
    }
    case value_kind::geometry: {
        const std::string_view b = bytes(c);
        // The row's WKB bytes and the reuse flag go to the geometry converter.
        return geometry_->put_wkb(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), reuse, out);
    }
    default: put_null(out); return S_OK;
    }
}

} // namespace host
