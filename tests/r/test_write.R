# tess_write into new GeoPackage, SQLite and file-geodatabase targets (also
# inside a feature dataset), read back with table.select: every column type,
# missing values, non-ASCII text, dates to the second, Z and M, shape buffers,
# and the refusals and warnings of the call.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

folder <- tempfile("write")
dir.create(folder)

source("helpers.R")
write <- write_frame
field_types <- function(path) .Call("table.fields", opened(path))

# A host shape buffer of a polygon with one ring (closed, clockwise for an
# outer ring).
ring_polygon <- function(xs, ys) {
  c(writeBin(5L, raw(), size = 4, endian = "little"),
    writeBin(c(min(xs), min(ys), max(xs), max(ys)), raw(), endian = "little"),
    writeBin(c(1L, length(xs), 0L), raw(), size = 4, endian = "little"),
    writeBin(as.vector(rbind(xs, ys)), raw(), endian = "little"))
}
square <- function(x0, y0, size)
  ring_polygon(c(x0, x0, x0 + size, x0 + size, x0), c(y0, y0 + size, y0 + size, y0, y0))

frame <- data.frame(
  count = c(7L, NA, -3L),
  ratio = c(1.5, NA, 2.25),
  label = c("Z\u00fcrich \u6771\u4eac", NA, ""),
  flag = c(TRUE, NA, FALSE),
  day = as.Date(c("2024-02-29", NA, "1969-12-31")),
  when = as.POSIXct(c("2024-02-29 23:59:59", NA, "1899-12-29 23:59:59"), tz = "UTC"),
  kind = factor(c("b", NA, "a")),
  stringsAsFactors = FALSE)

for (target in file.path(folder, c("attributes.gpkg", "attributes.sqlite", "attributes.gdb"), "plain")) {
  expect_null(write(target, frame), info = target)
  expect_true(file.exists(dirname(target)), info = target)
  types <- field_types(target)
  expect_identical(unname(types), c("OID", "Integer", "Double", "String", "Integer", "Double", "Date", "String"),
                   info = target)
  expect_identical(names(types)[-1], names(frame), info = target)

  back <- select(target, names(frame))
  expect_identical(back$count, c(7L, NA, -3L), info = target)
  expect_identical(back$ratio, c(1.5, NA, 2.25), info = target)
  # An empty text comes back as NA.
  expect_identical(back$label, c("Z\u00fcrich \u6771\u4eac", NA, NA), info = target)
  # Logicals are integers: TRUE is -1.
  expect_identical(back$flag, c(-1L, NA, 0L), info = target)
  # R Dates are day counts.
  expect_identical(back$day, c(19782, NA, -1), info = target)
  expect_true(inherits(back$when, "POSIXct"), info = target)
  expect_equal(as.numeric(back$when), as.numeric(frame$when), info = target)
  # Factors are their level texts.
  expect_identical(back$kind, c("b", NA, "a"), info = target)
}

# Points with Z and M from a matrix, with the spatial reference by WKID.
wells <- file.path(folder, "points.gpkg", "wells")
xyzm <- cbind(c(1, 2, 3), c(4, 5, 6), c(7, 8, 9), c(10, 11, 12))
expect_null(write(wells, data.frame(id = 1:3), xyzm, list(type = "Point", hasZ = TRUE, hasM = TRUE, WKID = 4326)))
shape <- select(wells, c("id", "Shape"))$Shape
expect_identical(names(shape), c("x", "y", "z", "m"))
expect_identical(shape$x, c(1, 2, 3))
expect_identical(shape$z, c(7, 8, 9))
expect_identical(shape$m, c(10, 11, 12))
expect_identical(.Call("dataset.sr", opened(wells))$WKID, 4326L)

# Only M: the third matrix column is M.
gauges <- file.path(folder, "points.gpkg", "gauges")
expect_null(write(gauges, NULL, cbind(c(1, 2), c(3, 4), c(5, 6)), list(type = "Point", hasM = TRUE)))
shape <- select(gauges, "Shape")$Shape
expect_identical(names(shape), c("x", "y", "m"))
expect_identical(shape$m, c(5, 6))

# Coordinates named by data columns: the columns are fields too.
stations <- file.path(folder, "points.gpkg", "stations")
expect_null(write(stations, data.frame(X = c(10, 20), Y = c(1, 2), name = c("a", "b")), c("X", "Y"),
                  list(type = "Point")))
back <- select(stations, c("X", "name", "Shape"))
expect_identical(back$X, c(10, 20))
expect_identical(back$Shape$y, c(1, 2))

# Polygons from shape buffers, in a feature dataset made on the way; the
# host computes Shape_Area itself, so that column is not written.
zones <- file.path(folder, "network.gdb", "parcels", "zones")
buffers <- list(square(0, 0, 10), NULL, square(5, 5, 1))
expect_null(write(zones, data.frame(id = 1:3, Shape_Area = 0), list(buffers), list(type = "Polygon", WKID = 2056)))
expect_identical(names(field_types(zones)), c("OBJECTID", "Shape", "id"))
back <- select(zones, c("id", "Shape"))$Shape$shape_buffer
expect_identical(back[[1]], buffers[[1]])
expect_null(back[[2]])
expect_identical(back[[3]], buffers[[3]])
expect_identical(.Call("dataset.type", opened(dirname(zones))), "FeatureDataset")

# More rows than shapes: the warning, and an empty geometry for the rest.
extra <- file.path(folder, "network.gdb", "extra")
expect_warning(write(extra, data.frame(id = 1:3), list(list(square(0, 0, 1))), list(type = "Polygon")),
               "length of shape != data.frame length")
back <- select(extra, c("id", "Shape"))
expect_identical(back$id, 1:3)
expect_null(back$Shape$shape_buffer[[3]])

# A shape that is not simple: the writer's warning, unless simplify is on.
bow_tie <- ring_polygon(c(0, 2, 2, 0, 0), c(0, 2, 0, 2, 0))
expect_warning(write(file.path(folder, "v.gpkg", "kept"), NULL, list(list(bow_tie)), list(type = "Polygon")),
               "validate = TRUE")
expect_silent(write(file.path(folder, "v.gpkg", "simplified"), NULL, list(list(bow_tie)), list(type = "Polygon"),
                    simplify = TRUE))

# An existing dataset stays unless overwrite is given.
expect_error(write(wells, data.frame(id = 1L)), "dataset already exists")
expect_identical(select(wells, "id")$id, 1:3)
expect_null(write(wells, data.frame(id = 9L), overwrite = TRUE))
expect_identical(select(wells, "id")$id, 9L)

# Refusals before anything is made.
expect_error(write("", frame), "incorrect argument: path")
expect_error(.Call("tess_write", file.path(folder, "x.gpkg", "t"), list(simplify = FALSE)),
             "missing argument: shape_info")
expect_error(write(file.path(folder, "bad.gpkg", "t"), frame, cbind(1, 2, 3), list(type = "Point")),
             "incorrect structue. matrix with 2 columns expected")
expect_false(file.exists(file.path(folder, "bad.gpkg")))
expect_error(write(file.path(folder, "bad.gpkg", "t"), NULL, list(as.raw(1)), list(type = "Circle")),
             "invalid geometry type :Circle")
expect_error(write(file.path(folder, "missing", "out.gdb", "t"), frame),
             paste0("folder not exists: ", file.path(folder, "missing")), fixed = TRUE)

unlink(folder, recursive = TRUE)
