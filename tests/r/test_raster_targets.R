# Where raster.save_as and raster.create put a raster: overwrite replaces
# only a raster dataset, never a container, a feature class, the raster's own
# source or a member of the mosaic it reads, and every refusal deletes
# nothing; a save that fails half-way leaves no file behind; a save into a
# format that names the reference its own way still writes.
library(tinytest)
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

source("helpers.R")
fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- normalizePath(tempfile("raster_targets"), mustWork = FALSE)
dir.create(data)
set <- file.path(data, "set")
stopifnot(system2(fixtures, c("raster-set", shQuote(set))) == 0)
mosaics <- file.path(data, "mosaics")
stopifnot(system2(fixtures, c("mosaic-set", shQuote(mosaics))) == 0)

new_raster <- function(path, ..., sr = 32611L, pixel_type = 9L, dim = c(4L, 5L))
  raster_of(NULL, sr = sr, pixel_type = pixel_type, dim = dim, cellsize_y = 10, cellsize_x = 10,
            origin_y = 2000, origin_x = 1000, path = path, ...)
cells <- function(r, px) {
  info <- .Call("raster.rasterinfo", r)
  .Call("raster.fill_pixelblock", r, px, c(0L, 0L, info$nrow, info$ncol), 1L)
}
# Every file and folder under data, with the bytes of each file.
snapshot <- function() {
  paths <- sort(list.files(data, recursive = TRUE, all.files = TRUE, include.dirs = TRUE, full.names = TRUE))
  files <- paths[!dir.exists(paths)]
  list(paths = paths, sums = unname(tools::md5sum(files)))
}

# ---- what overwrite refuses, and keeps byte for byte
gdb <- file.path(data, "store.gdb")
expect_null(write_frame(file.path(gdb, "roads"), data.frame(id = 1:2), cbind(c(1, 2), c(3, 4)), list(type = "Point")))
gpkg <- file.path(data, "store.gpkg")
expect_null(write_frame(file.path(gpkg, "t"), data.frame(id = 1:2)))
plain <- file.path(data, "plain")
dir.create(plain)
writeLines("keep me", file.path(plain, "notes.txt"))
source_file <- file.path(set, "multi.tif")
r <- raster_of(opened(source_file), bands = 1L)
member <- file.path(mosaics, "tiles", "tile2.tif")
tiles <- raster_of(opened(file.path(mosaics, "tiles.gdb", "tiles")), bands = 1L)

not_a_raster <- function(path, kind) paste0("'", path, "' is a ", kind, ", not a raster dataset: nothing was deleted")
refusals <- list(
  list(r, gdb, not_a_raster(gdb, "Container")),
  list(r, gpkg, not_a_raster(gpkg, "Container")),
  list(r, plain, not_a_raster(plain, "Container")),
  list(r, file.path(gdb, "roads"), not_a_raster(file.path(gdb, "roads"), "FeatureClass")),
  list(r, file.path(gpkg, "t"), not_a_raster(file.path(gpkg, "t"), "Table")),
  list(tiles, file.path(mosaics, "tiles.gdb", "tiles"),
       not_a_raster(file.path(mosaics, "tiles.gdb", "tiles"), "MosaicDataset")),
  list(r, source_file, paste0("'", source_file, "' is the raster's own source: nothing was deleted")),
  list(tiles, member, paste0("'", member, "' is a member of the mosaic the raster reads: nothing was deleted")))
before <- snapshot()
for (case in refusals) {
  expect_error(.Call("raster.save_as", case[[1]], case[[2]], TRUE), case[[3]], fixed = TRUE, info = case[[2]])
  expect_identical(snapshot(), before, info = case[[2]])
}
# A new raster over them: the same refusals of the kinds.
for (case in refusals[1:5]) {
  expect_error(new_raster(case[[2]], overwrite = TRUE), case[[3]], fixed = TRUE, info = case[[2]])
  expect_identical(snapshot(), before, info = case[[2]])
}
# A relative path is its absolute one: the source is still refused.
old <- setwd(set)
expect_error(.Call("raster.save_as", r, "multi.tif", TRUE), "is the raster's own source", fixed = TRUE)
setwd(old)
expect_identical(snapshot(), before)
# The raster and the mosaic still read what they read before.
expect_identical(cells(r, integer(30)), c(-9999L, 101:129))
expect_identical(length(cells(tiles, numeric(144))), 144L)

# Arguments the host would refuse are refused before an overwrite deletes.
replaceable <- file.path(data, "replaceable.tif")
expect_true(.Call("raster.save_as", r, replaceable, FALSE))
before <- snapshot()
for (case in list(list(pixel_type = 15L, what = "pixel_type"), list(pixel_type = -1L, what = "pixel_type"),
                  list(cellsize_x = 0, what = "cellsize_x"), list(cellsize_y = -10, what = "cellsize_y"),
                  list(cellsize_x = NaN, what = "cellsize_x"), list(origin_x = Inf, what = "origin_x"))) {
  args <- list(sr = 32611L, pixel_type = 9L, dim = c(4L, 5L), cellsize_y = 10, cellsize_x = 10, origin_y = 2000,
               origin_x = 1000, path = replaceable, overwrite = TRUE)
  args[names(case)[1]] <- case[1]
  made <- new("raster")
  expect_error(.Call("raster.create", made, NULL, args), case$what, fixed = TRUE, info = case$what)
  expect_identical(snapshot(), before, info = case$what)
}
# What overwrite may replace, it replaces.
expect_true(.Call("raster.save_as", tiles, replaceable, TRUE))
expect_identical(.Call("raster.rasterinfo", raster_of(opened(replaceable), bands = 1L))$ncol, 12L)

# ---- a save that fails half-way leaves the folder as it was
broken_set <- file.path(data, "broken")
stopifnot(system2(fixtures, c("mosaic-set", shQuote(broken_set))) == 0)
broken <- raster_of(opened(file.path(broken_set, "tiles.gdb", "tiles")), bands = 1L)
stopifnot(file.remove(file.path(broken_set, "tiles", "tile2.tif")))
before <- snapshot()
for (name in c("b.img", "b.tif", "b", "b.mrf", "b.png", "b.vrt", file.path("fresh.gdb", "b"),
               file.path("store.gdb", "b"))) {
  target <- file.path(data, name)
  expect_error(.Call("raster.save_as", broken, target, FALSE), info = name)
  expect_identical(snapshot(), before, info = name)
}
# A save whose format cannot take the cells at all.
expect_error(.Call("raster.save_as", r, file.path(data, "v.vrt"), FALSE))
expect_identical(snapshot(), before)

# ---- a reference IMAGINE names its own way (ESRI's names) still writes
dem_values <- c(1:9, NA, 11:20) * 10
dem <- new_raster(file.path(data, "dem.tif"), sr = 3035L, pixel_type = 6L, nodata_value = -9999)
expect_true(.Call("raster.write_pixelblock", dem, as.integer(ifelse(is.na(dem_values), -9999, dem_values)),
                  c(0L, 0L, 4L, 5L)))
expect_null(.Call("raster.commit", dem, NULL))
expect_true(.Call("raster.save_as", dem, file.path(data, "dem.img"), FALSE))
expected <- as.integer(ifelse(is.na(dem_values), -9999, dem_values))
expect_identical(cells(raster_of(opened(file.path(data, "dem.img")), bands = 1L), integer(20)), expected)
expect_identical(.Call("raster.sr", raster_of(opened(file.path(data, "dem.img")), bands = 1L))$WKID, 3035L)

# ---- a delete takes every file of the raster, and only those (MRF keeps its
# index and tiles beside the header, which GDAL alone leaves behind)
mrf_folder <- file.path(data, "mrf")
dir.create(mrf_folder)
stopifnot(system2("gdal_create", c("-q", "-of", "MRF", "-outsize", "4", "4", "-bands", "1",
                                   shQuote(file.path(mrf_folder, "a.mrf")))) == 0)
stopifnot(system2("gdal_create", c("-q", "-of", "GTiff", "-outsize", "4", "4", "-bands", "1",
                                   shQuote(file.path(mrf_folder, "a.tif")))) == 0)
expect_true(length(list.files(mrf_folder)) > 2)
expect_true(.Call("tess_delete", file.path(mrf_folder, "a.mrf")))
expect_identical(list.files(mrf_folder), "a.tif")

unlink(data, recursive = TRUE)
