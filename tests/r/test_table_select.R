# table.select on generated stores: typed columns with dates as POSIXct,
# point geometry as coordinates or WKB, a where clause, an output spatial
# reference, the argument checks and the duplicate-field rule.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("select")
dir.create(data)
make <- function(kind, name, ...) {
  path <- file.path(data, name)
  stopifnot(system2(fixtures, c(kind, shQuote(path), ...)) == 0)
  path
}
gpkg <- make("gpkg", "sample.gpkg", 5)
gdb <- make("gdb", "sample.gdb", 5)

opened <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  .Call("dataset.open", object, path)
  object
}
select <- function(object, fields, ...) .Call("table.select", object, fields, list(...))

for (store in c(gpkg, gdb)) {
  points <- opened(file.path(store, "points"))
  shape <- if (endsWith(store, ".gdb")) "Shape" else "geom"

  # Rows 0 to 4: name "row i", value 1.5 i, count i, day 2020-(i+1)-(i+1) 12:30:15.
  cols <- select(points, c("name", "value", "count", "day", shape))
  expect_identical(names(cols), c("name", "value", "count", "day", shape), info = store)
  expect_identical(cols$name, paste("row", 0:4), info = store)
  expect_identical(cols$value, 1.5 * 0:4, info = store)
  expect_identical(cols$count, 0:4, info = store)
  expect_identical(class(cols$day), c("POSIXt", "POSIXct"), info = store)
  expect_null(attr(cols$day, "tzone"), info = store)
  expected_days <- as.numeric(as.POSIXct(sprintf("2020-%02d-%02d 12:30:15", 1:5, 1:5), tz = "UTC"))
  expect_equal(unclass(cols$day), expected_days, info = store)

  # Coordinates: x and y, without spatial-reference attributes unless asked.
  geometry <- cols[[shape]]
  expect_identical(names(geometry), c("x", "y"), info = store)
  expect_equal(geometry$x, -117 + 0.01 * 0:4, info = store)
  expect_equal(geometry$y, 34 + 0.01 * 0:4, info = store)
  expect_null(attr(geometry, "WKID"), info = store)

  # WKB: one little-endian point of 21 bytes per row; it wins over JSON.
  wkb <- select(points, shape, asWKB = TRUE, asJson = TRUE)[[1]]
  expect_equal(length(wkb), 5L, info = store)
  expect_identical(wkb[[1]][1:5], as.raw(c(1, 1, 0, 0, 0)), info = store)
  expect_equal(readBin(wkb[[3]][6:21], "double", n = 2, endian = "little"), c(-116.98, 34.02), info = store)

  # A where clause, and one that matches nothing: zero-length columns.
  expect_identical(select(points, c("count", "name"), where_clause = "count > 2"),
                   list(count = 3:4, name = c("row 3", "row 4")), info = store)
  none <- select(points, c("count", shape, "day"), where_clause = "count > 100")
  expect_identical(none$count, integer(0), info = store)
  expect_identical(lengths(none[[shape]]), c(x = 0L, y = 0L), info = store)
  expect_identical(class(none$day), c("POSIXt", "POSIXct"), info = store)

  # A projected output spatial reference: projected coordinates carrying
  # their WKID and WKT.
  projected <- select(points, shape, sr = 3857L)[[1]]
  expect_identical(attr(projected, "WKID"), 3857L, info = store)
  expect_true(grepl("^PROJCS", attr(projected, "WKT")), info = store)
  expect_equal(projected$x[1], -117 * 20037508.342789244 / 180, tolerance = 1e-6, info = store)

  # Duplicates differing in case go; the first spelling stays.
  expect_identical(names(select(points, c("count", "COUNT", "name", "Count"))), c("count", "name"), info = store)
}

# The argument checks, before the host is asked anything.
points <- opened(file.path(gpkg, "points"))
expect_error(select(points, 1), "'fields' should be string(s)", fixed = TRUE)
expect_error(select(points, character(0)), "nothing to select", fixed = TRUE)
expect_error(select(points, "count", selected = 1), "incorrect type, argument: selected", fixed = TRUE)
expect_error(select(points, "count", where_clause = TRUE), "incorrect type, argument: where_clause", fixed = TRUE)
expect_error(select(points, "count", asWKB = "yes"), "'asWKB' argument is not logical", fixed = TRUE)
expect_error(select(points, "count", dencify = 0), "'dencify' argument is not logical", fixed = TRUE)
expect_identical(select(points, "count", asJson = "yes"), list(count = 0:4))
# Nothing usable to select, and a where clause the host refuses.
expect_error(select(points, "no_such_field"), "field 'no_such_field' not found", fixed = TRUE)
expect_error(select(points, "count", where_clause = "count >"))
# A table has no geometry; its columns still come back.
expect_identical(select(opened(file.path(gdb, "plain")), c("count", "name"), where_clause = "count < 2"),
                 list(count = 0:1, name = c("row 0", "row 1")))

unlink(data, recursive = TRUE)
