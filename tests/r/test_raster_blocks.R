# Pixel blocks against the stand-in host, on files the test makes: a window
# inside the block of an earlier read or write, windows that store nothing
# (NA, wholly outside), cells that cannot be moved (complex pixel types, a
# format that refuses writes, a GeoPackage), a new raster read back on its
# own object, pyramids of a one-tile MRF raster, and counts from files that
# no raster has (a mosaic's definition, a band's statistics items).
library(tinytest)
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("blocks")
dir.create(data)

source("helpers.R")
cells <- function(r, window) .Call("raster.fill_pixelblock", r, numeric(window[3] * window[4]), window, 1L)
write <- function(r, px, window) .Call("raster.write_pixelblock", r, px, window)
# A new 16 x 16 float raster at `name` holding 1:256 row after row, committed.
made <- function(name, dim = c(16L, 16L), pixel_type = 9L) {
  path <- file.path(data, name)
  r <- raster_of(NULL, sr = 32611L, pixel_type = pixel_type, dim = dim, cellsize_y = 10, cellsize_x = 10,
                 origin_y = 2000, origin_x = 1000, path = path)
  stopifnot(isTRUE(write(r, as.numeric(seq_len(prod(dim))), c(0L, 0L, dim))))
  .Call("raster.commit", r, "")
  path
}
# The cells of the file at `path`, through a raster opened afresh.
stored <- function(path, window = c(0L, 0L, 16L, 16L)) cells(raster_of(opened(path), bands = 1L), window)
# Cells of a 16 x 16 raster row after row, as fill_pixelblock gives them;
# windows are c(y, x, nrows, ncols).
grid <- as.numeric(1:256)
cell_index <- function(window)
  as.vector(outer(window[2] + seq_len(window[4]), 16 * (window[1] + seq_len(window[3]) - 1), `+`))
with_cells <- function(window, values, base = grid) replace(base, cell_index(window), values)

# A 2 x 2 write inside the 5 x 6 block an earlier read or write left: the
# write stores its cells, and the same object then reads them.
big <- c(0L, 0L, 5L, 6L)
small <- c(1L, 1L, 2L, 2L)
for (before in c("read", "write")) {
  path <- made(paste0("inside_", before, ".tif"))
  r <- raster_of(opened(path), bands = 1L)
  if (before == "read") cells(r, big) else write(r, as.numeric(101:130), big)
  expect_true(write(r, c(-1, -2, -3, -4), small), info = before)
  expected <- with_cells(small, -(1:4), if (before == "read") grid else with_cells(big, 101:130))
  expect_identical(cells(r, big), expected[cell_index(big)], info = before)
  .Call("raster.commit", r, "")
  expect_identical(stored(path), expected, info = before)
}

# Windows that would store nothing are refused, and the file keeps its cells.
path <- made("refused.tif")
r <- raster_of(opened(path), bands = 1L)
na <- "NA where a window position is required"
outside <- list(
  list(window = c(1000L, 1000L, 1L, 1L), rows = "rows 1000 to 1000", columns = "columns 1000 to 1000"),
  list(window = c(-5L, -5L, 2L, 2L), rows = "rows -5 to -4", columns = "columns -5 to -4"),
  list(window = c(16L, 0L, 1L, 16L), rows = "rows 16 to 16", columns = "columns 0 to 15"),
  list(window = c(0L, -3L, 2L, 3L), rows = "rows 0 to 1", columns = "columns -3 to -1"),
  list(window = c(2147483647L, 2147483647L, 1L, 1L), rows = "rows 2147483647 to 2147483647",
       columns = "columns 2147483647 to 2147483647"))
for (case in outside) {
  what <- deparse(case$window)
  px <- numeric(prod(case$window[3:4]))
  message <- paste0("failed to write pixel block: the window of ", case$rows, " and ", case$columns,
                    " lies outside the raster's rows 0 to 15 and columns 0 to 15")
  expect_error(write(r, px, case$window), message, fixed = TRUE, info = what)
}
for (window in list(c(NA, 0L, 2L, 2L), c(0L, NA, 2L, 2L))) {
  expect_error(write(r, numeric(4), window), na, fixed = TRUE, info = deparse(window))
  expect_error(cells(r, window), na, fixed = TRUE, info = deparse(window))
}
# A window partly outside writes what overlaps.
expect_true(write(r, c(-1, -2, -3, -4), c(15L, 15L, 2L, 2L)))
.Call("raster.commit", r, "")
expect_identical(stored(path), with_cells(c(15L, 15L, 1L, 1L), -1))

# Complex cells have no value R could hold: reads and writes are refused.
for (type in 11:14) {
  view <- raster_of(opened(path), bands = 1L)
  expect_true(.Call("raster.update", view, list(pixel_type = type)))
  text <- sprintf("complex cells (pixel type %d) cannot be", type)
  expect_error(cells(view, c(0L, 0L, 2L, 2L)), paste(text, "read"), fixed = TRUE, info = type)
  expect_error(write(view, numeric(4), c(0L, 0L, 2L, 2L)), paste(text, "written"), fixed = TRUE, info = type)
}
expect_identical(stored(path), with_cells(c(15L, 15L, 1L, 1L), -1))

# A new raster, written, reads back its cells on the same object before and
# after the commit.
fresh <- raster_of(NULL, sr = 32611L, pixel_type = 6L, dim = c(3L, 4L), cellsize_y = 10, cellsize_x = 10,
                   origin_y = 2000, origin_x = 1000, path = file.path(data, "fresh.tif"))
expect_true(write(fresh, c(1:11, -7L), c(0L, 0L, 3L, 4L)))
expect_identical(cells(fresh, c(1L, 1L, 2L, 3L)), c(6, 7, 8, 10, 11, -7))
.Call("raster.commit", fresh, "build-stats")
expect_identical(cells(fresh, c(0L, 0L, 3L, 4L)), as.numeric(c(1:11, -7)))

# Where no cell could be written, nothing is created: a VRT (its bands refuse
# writes), and a GeoPackage, inside or as the path itself, which is left as
# it was.
folder <- file.path(data, "targets")
dir.create(folder)
gpkg <- file.path(folder, "store.gpkg")
stopifnot(system2(fixtures, c("gpkg", shQuote(gpkg))) == 0)
before <- list.files(folder, recursive = TRUE)
sum_before <- tools::md5sum(gpkg)
targets <- list(
  list(path = file.path(folder, "v.vrt"), text = "the raster format VRT cannot be written"),
  list(path = file.path(gpkg, "r1"), text = paste0("'", gpkg, "' is a GeoPackage, which holds no rasters")),
  list(path = file.path(folder, "new.gpkg"),
       text = paste0("'", file.path(folder, "new.gpkg"), "' is a GeoPackage, which holds no rasters")))
for (target in targets) {
  expect_error(raster_of(NULL, sr = 32611L, pixel_type = 9L, dim = c(4L, 4L), cellsize_y = 10, cellsize_x = 10,
                         origin_y = 2000, origin_x = 1000, path = target$path),
               target$text, fixed = TRUE, info = target$path)
}
expect_identical(list.files(folder, recursive = TRUE), before)
expect_identical(tools::md5sum(gpkg), sum_before)

# Pyramids of an MRF raster that fits in one tile: built beside it, and the
# raster reads on.
mrf <- raster_of(NULL, sr = 32611L, pixel_type = 9L, dim = c(16L, 16L), cellsize_y = 10, cellsize_x = 10,
                 origin_y = 2000, origin_x = 1000, path = file.path(data, "small.mrf"))
expect_true(write(mrf, as.numeric(1:256), c(0L, 0L, 16L, 16L)))
expect_null(.Call("raster.commit", mrf, "build-pyramid"))
mrf_dataset <- new("raster_dataset")
.Call("raster_dataset.create_from", mrf_dataset, mrf)
expect_identical(.Call("dataset.props", mrf_dataset)$pyramid$level, 1L)
expect_identical(cells(mrf, c(0L, 0L, 16L, 16L)), as.numeric(1:256))

# Mosaics whose definition gives what no raster has are refused when opened,
# with the host's reason; the process goes on.
corrupt <- list(list(key = "band_count", value = "1000000000", text = "is not one this host reads"),
                list(key = "band_count", value = "65537", text = "is not one this host reads"),
                list(key = "pixel_type", value = "99", text = "is not one this host reads"),
                list(key = "cell_size", value = "1e-9", text = "has more cells a side than a raster holds"))
for (case in corrupt) {
  set <- file.path(data, paste0("mosaic_", case$key, "_", case$value))
  stopifnot(system2(fixtures, c("mosaic-set", shQuote(set))) == 0)
  definition <- file.path(set, "tiles.gdb", "rasters", "tiles.mosaic.json")
  text <- paste(readLines(definition, warn = FALSE), collapse = "\n")
  changed <- sub(sprintf('"%s" *: *[-0-9.e]+', case$key), sprintf('"%s": %s', case$key, case$value), text)
  stopifnot(changed != text)
  writeLines(changed, definition)
  expect_error(opened(file.path(set, "tiles.gdb", "tiles")), case$text, fixed = TRUE,
               info = paste(case$key, case$value))
}

# Statistics items are text in a file: a skip factor no count can be reads
# as none (0), not as whatever its conversion gives.
for (case in list(list(text = "1e30", skip = 0L), list(text = "-1e30", skip = 0L), list(text = "nan", skip = 0L),
                  list(text = "3", skip = 3L))) {
  tif <- file.path(data, paste0("skip_", case$text, ".tif"))
  stopifnot(system2(fixtures, c("tif", shQuote(tif), "4", "3")) == 0)
  items <- c(STATISTICS_MINIMUM = 1, STATISTICS_MAXIMUM = 9, STATISTICS_MEAN = 5, STATISTICS_STDDEV = 2,
             STATISTICS_SKIPFACTORX = case$text, STATISTICS_SKIPFACTORY = case$text)
  writeLines(c("<PAMDataset><PAMRasterBand band=\"1\"><Metadata>",
               sprintf("<MDI key=\"%s\">%s</MDI>", names(items), items),
               "</Metadata></PAMRasterBand></PAMDataset>"), paste0(tif, ".aux.xml"))
  band <- .Call("dataset.props", opened(tif))$bands[[1]]
  expect_identical(c(band$skip_x, band$skip_y), rep(case$skip, 2), info = case$text)
}

unlink(data, recursive = TRUE)
