# The raster routines against the stand-in host: the three sources of
# raster.create, the round trip of values through commit and save-as, the
# properties raster.update sets, and the block arguments that are refused.
library(tinytest)
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("rasters")
dir.create(data)
set <- file.path(data, "set")
stopifnot(system2(fixtures, c("raster-set", shQuote(set))) == 0)
gdb <- file.path(data, "store.gdb")
stopifnot(system2(fixtures, c("gdb", shQuote(gdb))) == 0)

source("helpers.R")
# Cells in R's order of an array with dim c(ncols, nrows, bands).
cells <- function(r, window = c(0L, 0L, info$nrow, info$ncol), bands = 1L, px = NULL) {
  info <- .Call("raster.rasterinfo", r)
  if (is.null(px)) px <- numeric(prod(window[3:4]) * length(bands))
  .Call("raster.fill_pixelblock", r, px, window, bands)
}
new_float <- function(path, ..., dim = c(4L, 5L))
  raster_of(NULL, sr = 32611L, pixel_type = 9L, dim = dim, cellsize_y = 10, cellsize_x = 10,
            origin_y = 2000, origin_x = 1000, path = path, ...)

# An opened dataset and its bands, in the order given.
multi <- raster_of(opened(file.path(set, "multi.tif")), bands = c(3L, 1L))
expect_true(inherits(multi@.ptr, "externalptr"))
expect_identical(names(.Call("raster.rasterinfo", multi)$bands), c("Band_3", "Band_1"))
expect_identical(.Call("raster.sr", multi)$WKID, 32611L)
px <- integer(2 * 5 * 6)
expect_identical(.Call("raster.fill_pixelblock", multi, px, c(0L, 0L, 5L, 6L), 1:2), px)
expect_identical(px, c(300L + 0:29, -9999L, 101:129), info = "filled in place, NoData as stored")
expect_identical(cells(multi, c(1L, 2L, 2L, 3L), 2L, integer(6)), c(108:110, 114:116))
# A band the raster does not have is an error, never an unfilled px.
all_three <- raster_of(opened(file.path(set, "multi.tif")), bands = 1:3)
expect_error(cells(all_three, c(0L, 0L, 5L, 6L), 4L), "failed to read pixel block")
expect_error(cells(multi, c(0L, 0L, 65536L, 65536L), 1L, numeric(0)), "incorrect array size")
expect_error(raster_of(opened(file.path(set, "multi.tif"))), "missing argument : bands", fixed = TRUE)

# A raster source: a clone, sharing the dataset it was committed into.
copy <- raster_of(multi)
expect_identical(cells(copy, bands = 2L, px = integer(30)), c(-9999L, 101:129))

# The attribute table of a raster with one; "COM error" without.
table <- .Call("raster.attribute_table", raster_of(opened(file.path(set, "classes.img")), bands = 1L))
expect_true(all(c("Value", "Share") %in% names(table)))
expect_identical(length(unique(lengths(table))), 1L)
expect_error(.Call("raster.attribute_table", multi), "COM error")

# Round trip: a new float raster with NA holes, committed with statistics,
# then read from the committed dataset and from copies in three formats.
values <- as.numeric(1:20) / 4
values[c(3, 7)] <- NA
target <- file.path(data, "new.tif")
r <- new_float(target, nodata_value = -1)
expect_true(.Call("raster.write_pixelblock", r, values, c(0L, 0L, 4L, 5L)))
expect_null(.Call("raster.commit", r, "build-stats"))
info <- .Call("raster.rasterinfo", r)
expect_identical(c(info$nrow, info$ncol, info$pixel_type), c(4L, 5L, 9L))
expect_equal(info$nodata, -1)
committed <- new("raster_dataset")
.Call("raster_dataset.create_from", committed, r)
band <- .Call("dataset.props", committed)$bands$Band_1
expect_equal(c(band$min, band$max), c(0.25, 5))
stored <- ifelse(is.na(values), -1, values)
expect_identical(cells(raster_of(committed, bands = 1L)), stored)
for (name in c("copy.tif", "copy.img", "store.gdb/copy")) {
  path <- file.path(data, name)
  expect_true(.Call("raster.save_as", r, path, FALSE), info = name)
  expect_identical(cells(raster_of(opened(path), bands = 1L)), stored, info = name)
}
expect_error(.Call("raster.save_as", r, file.path(data, "copy.img"), FALSE), "dataset already exists")
expect_true(.Call("raster.save_as", r, file.path(data, "copy.img"), TRUE))
for (path in list(NULL, 1, "", NA_character_))
  expect_error(.Call("raster.save_as", r, path, TRUE), info = deparse(path))
expect_error(.Call("raster.save_as", r, "", TRUE), "missing path")

# One band of values for three is refused, and nothing is written.
three <- new_float(file.path(data, "three.tif"), dim = c(4L, 5L, 3L))
expect_identical(length(.Call("raster.rasterinfo", three)$bands), 3L)
expect_error(.Call("raster.write_pixelblock", three, values, c(0L, 0L, 4L, 5L)), "incorrect array size")
expect_true(.Call("raster.write_pixelblock", three, rep(values, 3), c(0L, 0L, 4L, 5L)))

# The target exists: kept without overwrite, replaced with it.
expect_error(new_float(target), "dataset already exists")
expect_true(file.exists(target))
replaced <- new_float(target, overwrite = TRUE, dim = c(2L, 3L))
expect_identical(.Call("raster.rasterinfo", replaced)$ncol, 3L)
expect_error(new_float(target, dim = c(2, 3)), "incorrect type, argument: dim")
expect_error(raster_of(NULL), "missing argument: sr")
expect_error(new_float(""), "path")
# A property the raster does not take is a warning; the raster is made.
expect_warning(odd <- new_float(file.path(data, "odd.tif"), no_such_property = 1),
               "incorrect parameter: no_such_property")
expect_true(inherits(odd@.ptr, "externalptr"))

# Properties set on a byte raster: NoData, colour map, extent.
byte <- raster_of(NULL, sr = 32611L, pixel_type = 3L, dim = c(3L, 4L), cellsize_y = 10, cellsize_x = 10,
                  origin_y = 2000, origin_x = 1000, path = file.path(data, "byte.tif"))
expect_true(.Call("raster.update", byte, NULL))
expect_false(.Call("raster.update", byte, list(extent = c(1, 2, 3))))
expect_true(.Call("raster.update", byte, list(nodata_value = 0, colormap = as.raw(c(255, 0, 0, 0, 255, 0, 9)),
                                              extent = c(1000, 2000, 1040, 2030))))
expect_true(.Call("raster.write_pixelblock", byte, rep(c(1L, 2L), 6), c(0L, 0L, 3L, 4L)))
.Call("raster.commit", byte, "build-pyramid")
info <- .Call("raster.rasterinfo", byte)
expect_equal(info$nodata, 0)
expect_equal(unname(info$extent), c(1000, 2000, 1040, 2030))
byte_dataset <- new("raster_dataset")
.Call("raster_dataset.create_from", byte_dataset, byte)
props <- .Call("dataset.props", byte_dataset)
expect_identical(props$bands$Band_1$colormap[1:3], c("#ff0000", "#00ff00", "#000000"), info = "9: no third colour")
expect_identical(props$pyramid$level, 1L)
# A plain raster has no mosaic rule to change.
expect_warning(expect_false(.Call("raster.update", byte, list(mosaic = list(method = "ByAttribute",
                                                                           OrderField = "ItemOrder")))),
               "incorrect parameter: mosaic")

# Window and array checks.
expect_error(cells(multi, c(0, 0, 5, 6)), "nrow > 0 && ncol > 0")
expect_error(cells(multi, bands = 1), "incorrect bands")
expect_error(cells(multi, px = character(30)), "array type is not 'raw' or 'int' or 'double'")
expect_error(cells(multi, px = numeric(29)), "incorrect array size")
expect_error(.Call("raster.write_pixelblock", r, as.raw(1:20), c(0L, 0L, 4L, 5L)), "array type is not 'int' or 'double'")
expect_null(.Call("raster.commit", r, NULL))

# Released, a raster answers NULL to everything.
.Call("object.release_internals", multi)
expect_null(.Call("raster.rasterinfo", multi))
expect_null(.Call("raster.fill_pixelblock", multi, integer(30), c(0L, 0L, 5L, 6L), 1L))

unlink(data, recursive = TRUE)
