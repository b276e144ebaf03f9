/*
 * Builds a GeoPackage R-tree index over a finished table in one pass. read_boxes takes each row's
 * bounds through the ST_ functions and rounds them outward to floats. write_index then packs them
 * bottom-up with pack_level and writes the R-tree's node, rowid and parent rows itself, instead of
 * inserting row by row. Next come the gpkg_extensions row and the triggers that keep the index
 * current afterwards. Everything runs in one savepoint that is rolled back on any exception, and
 * index_writer turns every SQLite failure into a std::runtime_error.
 */
#include "writing/gpkg_spatial_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

// An entry of a node: a row id (leaves) or a child node number, and its box
// as SQLite's R-tree stores it: 32-bit floats, minimum x, maximum x,
// minimum y, maximum y.
struct cell {
    int64_t id;
    float box[4];
    // Each bound is halved before adding, so two bounds near the largest float give a finite
    // centre rather than infinity.
    float centre(int axis) const { return box[2 * axis] * 0.5f + box[2 * axis + 1] * 0.5f; }
};

// SQLite's own rounding of a double into a float bound, so that every box
// is the one its inserts would have stored: lower bounds never above the
// value, upper bounds never below it.
constexpr double towards_zero = 1.0 - 1.0 / 8388608.0;
constexpr double away_from_zero = 1.0 + 1.0 / 8388608.0;
// When the plain conversion lands above d, d is nudged towards minus infinity and converted again.
// For d = 0.1 the float nearest is slightly above 0.1, so the second conversion yields a float
// below 0.1; negative d is scaled away from zero for the same effect.
float lower_bound(double d)
{
    float f = static_cast<float>(d);
    if (f > d) f = static_cast<float>(d * (d < 0 ? away_from_zero : towards_zero));
    return f;
}
// Mirrors lower_bound: a result below d is redone with d nudged towards plus infinity, so the box
// never shrinks.
float upper_bound(double d)
{
    float f = static_cast<float>(d);
    if (f < d) f = static_cast<float>(d * (d < 0 ? towards_zero : away_from_zero));
    return f;
}

// Embedded double quotes are doubled, so a"b becomes "a""b" and a name cannot end the identifier
// early.
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) out += c == '"' ? "\"\"" : std::string(1, c);
    return out + "\"";
}

// Finalizes a statement when its owner goes, so statements prepared before a throw are released
// during unwinding.
struct statement_deleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using statement = std::unique_ptr<sqlite3_stmt, statement_deleter>;

class index_writer {
public:
    explicit index_writer(sqlite3* connection) : connection_(connection) {}

    void run(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite's own message is preferred, and sqlite3_free is called in either case before
            // the throw.
            const std::string text = message != nullptr ? message : sqlite3_errmsg(connection_);
            sqlite3_free(message);
            throw std::runtime_error("cannot build the spatial index: " + text);
        }
    }

    statement prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            fail();
        return statement(s);
    }

    // The reset lets one prepared statement be bound and stepped again, which is how the node,
    // rowid and parent inserts are reused for every row.
    void step_done(sqlite3_stmt* s)
    {
        if (sqlite3_step(s) != SQLITE_DONE) fail();
        sqlite3_reset(s);
    }

    // The text comes from the connection's latest error, so this must be called right after the
    // failing SQLite call.
    [[noreturn]] void fail() const
    {
        throw std::runtime_error(std::string("cannot build the spatial index: ") + sqlite3_errmsg(connection_));
    }

private:
    sqlite3* connection_;
};

// The node blob's numbers are written most significant byte first, as in put_be32 and put_be64
// below.
void put_be16(unsigned char* at, unsigned value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}
void put_be32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}
void put_be64(unsigned char* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
}

// Each cell is an 8-byte id plus four 4-byte floats (24 bytes); the node header is a 2-byte depth
// and a 2-byte cell count.
constexpr size_t cell_bytes = 8 + 4 * 4;
constexpr size_t header_bytes = 4;

// One packed node: its number, its cells, and the box that covers them.
struct node {
    int64_t number;
    std::vector<cell> cells;
    cell entry() const
    {
        // The covering box starts from the first cell, so this needs at least one cell; pack_level
        // never makes an empty node. Its id is the node number, which makes it the node's cell in
        // the level above.
        cell covering{number, {cells[0].box[0], cells[0].box[1], cells[0].box[2], cells[0].box[3]}};
        for (const cell& c : cells) {
            covering.box[0] = std::min(covering.box[0], c.box[0]);
            covering.box[1] = std::max(covering.box[1], c.box[1]);
            covering.box[2] = std::min(covering.box[2], c.box[2]);
            covering.box[3] = std::max(covering.box[3], c.box[3]);
        }
        return covering;
    }
};

// Sort-tile-recursive packing of one level: vertical slices by the centres'
// x, each cut by y into nodes of at most `fanout` cells, the cells spread
// evenly so that no node but a lone root is left nearly empty.
std::vector<std::vector<cell>> pack_level(std::vector<cell> cells, size_t fanout)
{
    // Example: 1000 cells with fanout 50 give 20 nodes, ceil(sqrt(20)) = 5 slices, 4 nodes and 200
    // cells per slice, so 5 slices each cut into 4 nodes of 50.
    const size_t node_count = (cells.size() + fanout - 1) / fanout;
    const size_t slice_count = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(node_count))));
    const size_t nodes_per_slice = (node_count + slice_count - 1) / slice_count;
    // The whole level is sorted by x centre once; each slice is then sorted by y centre on its
    // own.
    std::sort(cells.begin(), cells.end(), [](const cell& a, const cell& b) { return a.centre(0) < b.centre(0); });
    std::vector<std::vector<cell>> nodes;
    const size_t per_slice = nodes_per_slice * fanout;
    for (size_t start = 0; start < cells.size(); start += per_slice) {
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), start + per_slice));
        std::sort(first, last, [](const cell& a, const cell& b) { return a.centre(1) < b.centre(1); });
        const size_t in_slice = static_cast<size_t>(last - first);
        const size_t slice_nodes = (in_slice + fanout - 1) / fanout;
        for (size_t k = 0; k < slice_nodes; ++k) {
            // Cells are split evenly rather than filled up: a slice of 120 cells with fanout 50
            // gives 3 nodes of 40 instead of 50, 50 and 20.
            const size_t from = in_slice * k / slice_nodes;
            const size_t to = in_slice * (k + 1) / slice_nodes;
            nodes.emplace_back(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(to));
        }
    }
    return nodes;
}

std::vector<cell> read_boxes(index_writer& sql, const std::string& table, const std::string& geometry,
                             const std::string& fid)
{
    // The triggers' own condition and bounds.
    const std::string g = quoted(geometry);
    // The WHERE clause is the triggers' own condition, so the index holds exactly the rows the
    // triggers would have kept.
    statement rows = sql.prepare("SELECT " + quoted(fid) + ", ST_MinX(" + g + "), ST_MaxX(" + g + "), ST_MinY(" + g +
                                 "), ST_MaxY(" + g + ") FROM " + quoted(table) + " WHERE " + g +
                                 " NOT NULL AND NOT ST_IsEmpty(" + g + ")");
    std::vector<cell> cells;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        cell c{sqlite3_column_int64(rows.get(), 0), {}};
        for (int i = 0; i < 4; ++i) {
            const double v = sqlite3_column_double(rows.get(), i + 1);
            // Even positions are minimums and are rounded down; odd positions are maximums and are
            // rounded up.
            c.box[i] = i % 2 == 0 ? lower_bound(v) : upper_bound(v);
        }
        // SQLite's R-tree refuses a box whose minimum exceeds its maximum.
        if (!(c.box[0] <= c.box[1] && c.box[2] <= c.box[3]))
            throw std::runtime_error("cannot build the spatial index: the row " + std::to_string(c.id) +
                                     " has no valid bounding box");
        cells.push_back(c);
    }
    // The loop stops at the first result that is not a row, and anything other than SQLITE_DONE is
    // an error.
    if (rc != SQLITE_DONE) sql.fail();
    return cells;
}

// The triggers that keep the index current, with the texts GDAL writes.
std::vector<std::string> index_triggers(const std::string& table, const std::string& geometry, const std::string& fid)
{
    const std::string t = quoted(table), g = quoted(geometry), i = quoted(fid);
    // The table and geometry names are joined unquoted and the whole index name is quoted once, as
    // in "rtree_<table>_<geometry>".
    const std::string name = "rtree_" + table + "_" + geometry;
    const std::string index = quoted(name);
    const std::string insert_new = "INSERT OR REPLACE INTO " + index + " VALUES (NEW." + i + ",ST_MinX(NEW." + g +
                                   "), ST_MaxX(NEW." + g + "),ST_MinY(NEW." + g + "), ST_MaxY(NEW." + g + "));";
    // Six triggers: an insert adds the box; a geometry update with the same id replaces the box,
    // or deletes it when the geometry became null or empty; an id change deletes the old entry and
    // adds the new one, or deletes both ids; a row delete drops its entry.
    return {
        "CREATE TRIGGER " + quoted(name + "_insert") + " AFTER INSERT ON " + t + " WHEN (new." + g +
            " NOT NULL AND NOT ST_IsEmpty(NEW." + g + ")) BEGIN " + insert_new + " END",
        "CREATE TRIGGER " + quoted(name + "_update1") + " AFTER UPDATE OF " + g + " ON " + t + " WHEN OLD." + i +
            " = NEW." + i + " AND (NEW." + g + " NOTNULL AND NOT ST_IsEmpty(NEW." + g + ")) BEGIN " + insert_new +
            " END",
        "CREATE TRIGGER " + quoted(name + "_update2") + " AFTER UPDATE OF " + g + " ON " + t + " WHEN OLD." + i +
            " = NEW." + i + " AND (NEW." + g + " ISNULL OR ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + index +
            " WHERE id = OLD." + i + "; END",
        "CREATE TRIGGER " + quoted(name + "_update3") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i +
            " AND (NEW." + g + " NOTNULL AND NOT ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + index +
            " WHERE id = OLD." + i + "; " + insert_new + " END",
        "CREATE TRIGGER " + quoted(name + "_update4") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i +
            " AND (NEW." + g + " ISNULL OR ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + index + " WHERE id IN (OLD." +
            i + ", NEW." + i + "); END",
        "CREATE TRIGGER " + quoted(name + "_delete") + " AFTER DELETE ON " + t + " WHEN old." + g +
            " NOT NULL BEGIN DELETE FROM " + index + " WHERE id = OLD." + i + "; END",
    };
}

void write_index(index_writer& sql, const std::string& name, std::vector<cell> cells)
{
    const std::string shadow = "rtree_" + name;
    // The node size SQLite chose for this file's pages, from the empty root
    // the table was made with.
    size_t node_bytes = 0;
    {
        // Reads the empty root row that CREATE VIRTUAL TABLE made, so this must run after the
        // table exists.
        statement root = sql.prepare("SELECT length(data) FROM " + quoted(shadow + "_node") + " WHERE nodeno = 1");
        if (sqlite3_step(root.get()) != SQLITE_ROW) sql.fail();
        node_bytes = static_cast<size_t>(sqlite3_column_int64(root.get(), 0));
    }
    // A node must hold at least two cells. With no cells the empty root is left as it is.
    if (node_bytes < header_bytes + 2 * cell_bytes) throw std::runtime_error("cannot build the spatial index: odd node size");
    if (cells.empty()) return;
    // Example: a node of 1228 bytes gives (1228 - 4) / 24 = 51 cells per node.
    const size_t fanout = (node_bytes - header_bytes) / cell_bytes;

    // Nodes use INSERT OR REPLACE because row 1, the root, already exists; the rowid and parent
    // rows are all new.
    statement put_node = sql.prepare("INSERT OR REPLACE INTO " + quoted(shadow + "_node") + "(nodeno, data) VALUES (?, ?)");
    statement put_row = sql.prepare("INSERT INTO " + quoted(shadow + "_rowid") + "(rowid, nodeno) VALUES (?, ?)");
    statement put_parent = sql.prepare("INSERT INTO " + quoted(shadow + "_parent") + "(nodeno, parentnode) VALUES (?, ?)");
    // One buffer serves every node. SQLITE_STATIC fits because each blob is stepped before the
    // buffer is refilled.
    std::vector<unsigned char> blob(node_bytes);
    auto store_node = [&](int64_t number, const std::vector<cell>& content, unsigned depth) {
        // Zero-filling leaves the unused cell slots at the end of each node as zeros.
        std::fill(blob.begin(), blob.end(), 0);
        put_be16(blob.data(), depth);
        put_be16(blob.data() + 2, static_cast<unsigned>(content.size()));
        unsigned char* at = blob.data() + header_bytes;
        for (const cell& c : content) {
            put_be64(at, static_cast<uint64_t>(c.id));
            for (int i = 0; i < 4; ++i) {
                uint32_t bits;
                static_assert(sizeof bits == sizeof c.box[i]);
                // The float's bits are copied as-is into an integer so they can be written byte by
                // byte in order.
                std::memcpy(&bits, &c.box[i], sizeof bits);
                put_be32(at + 8 + 4 * i, bits);
            }
            at += cell_bytes;
        }
        sqlite3_bind_int64(put_node.get(), 1, number);
        sqlite3_bind_blob(put_node.get(), 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        sql.step_done(put_node.get());
    };
    // Records which node holds a child: a row id goes into the rowid table, a node number into the
    // parent table.
    auto link = [&](sqlite3_stmt* s, int64_t child, int64_t parent) {
        sqlite3_bind_int64(s, 1, child);
        sqlite3_bind_int64(s, 2, parent);
        sql.step_done(s);
    };

    // Bottom-up: each level's nodes get numbers from 2 on; the level that
    // fits one node is the root, number 1, whose header holds the depth.
    int64_t next_number = 2;
    unsigned depth = 0;
    std::vector<cell> level = std::move(cells);
    // Example: 1000 cells with fanout 50 make 20 leaves numbered 2 to 21 with rowid links, and
    // depth becomes 1. The 20 covering cells then fit the root, which links to them as their
    // parent. With no more cells than the fanout, the root itself is the leaf at depth 0.
    while (level.size() > fanout) {
        std::vector<std::vector<cell>> packed = pack_level(std::move(level), fanout);
        level.clear();
        for (std::vector<cell>& content : packed) {
            node n{next_number++, std::move(content)};
            // Only the root's header carries the tree depth; every other node is written with 0.
            store_node(n.number, n.cells, 0);
            // At depth 0 the cells are table rows; above that they are nodes made by the previous
            // pass.
            for (const cell& c : n.cells) link(depth == 0 ? put_row.get() : put_parent.get(), c.id, n.number);
            level.push_back(n.entry());
        }
        ++depth;
    }
    store_node(1, level, depth);
    for (const cell& c : level) link(depth == 0 ? put_row.get() : put_parent.get(), c.id, 1);
}

} // namespace

void build_gpkg_spatial_index(sqlite3* connection, const std::string& table, const std::string& geometry,
                              const std::string& fid)
{
    // A missing connection is refused before the savepoint, so nothing has to be undone.
    if (connection == nullptr) throw std::runtime_error("cannot build the spatial index: no SQLite connection");
    index_writer sql(connection);
    const std::string name = table + "_" + geometry;
    // A savepoint works inside or outside an open transaction and undoes only this build.
    sql.run("SAVEPOINT tess_spatial_index");
    try {
        // The boxes are read before anything is created, so a row with a bad box fails before any
        // table exists.
        std::vector<cell> cells = read_boxes(sql, table, geometry, fid);
        // If the index already exists, this CREATE fails and the whole build is rolled back.
        sql.run("CREATE VIRTUAL TABLE " + quoted("rtree_" + name) + " USING rtree(id, minx, maxx, miny, maxy)");
        write_index(sql, name, std::move(cells));
        sql.run("CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT, column_name TEXT, "
                "extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL, "
                "CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name))");
        // The UNIQUE constraint on table, column and extension means a second row for the same
        // index fails here.
        statement extension = sql.prepare(
            "INSERT INTO gpkg_extensions (table_name, column_name, extension_name, definition, scope) VALUES "
            "(?, ?, 'gpkg_rtree_index', 'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')");
        // SQLITE_TRANSIENT makes SQLite copy the names, so their lifetime is not tied to the
        // statement.
        sqlite3_bind_text(extension.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(extension.get(), 2, geometry.c_str(), -1, SQLITE_TRANSIENT);
        sql.step_done(extension.get());
        for (const std::string& trigger : index_triggers(table, geometry, fid)) sql.run(trigger);
        sql.run("RELEASE tess_spatial_index");
    } catch (...) {
        // The rollback's own result is ignored so that the original exception is the one that
        // reaches the caller.
        sqlite3_exec(connection, "ROLLBACK TO tess_spatial_index; RELEASE tess_spatial_index", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace host
