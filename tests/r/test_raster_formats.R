# Formats that cannot hold a raster refuse it by name and store nothing;
# MRF keeps NoData whether it is given with the cells or after creation.
library(tinytest)
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

data <- tempfile("formats")
dir.create(data)
source("helpers.R")
new_raster <- function(name, pixel_type, ...)
  raster_of(NULL, sr = 32611L, pixel_type = pixel_type, dim = c(2L, 2L), cellsize_y = 10, cellsize_x = 10,
            origin_y = 2000, origin_x = 1000, path = file.path(data, name), ...)
cells <- function(path) .Call("raster.fill_pixelblock", raster_of(opened(path), bands = 1L), numeric(4),
                              c(0L, 0L, 2L, 2L), 1L)

given <- c(1, 2.5, NA, -3)
float <- new_raster("float.tif", 9L, nodata_value = -9999)
expect_true(.Call("raster.write_pixelblock", float, given, c(0L, 0L, 2L, 2L)))
.Call("raster.commit", float, "")
short <- new_raster("short.tif", 6L, nodata_value = -9999)
expect_true(.Call("raster.write_pixelblock", short, c(1L, 300L, NA, -3L), c(0L, 0L, 2L, 2L)))
.Call("raster.commit", short, "")

# Saves the format cannot hold: the reason names the format, the folder
# stays as it was.
refused <- list(list(float, "f.png", "PNG cannot hold 32-bit float cells"),
                list(short, "s.png", "PNG cannot hold 16-bit signed cells"),
                list(short, "s.gif", "GIF cannot hold 16-bit signed cells"),
                list(float, "f.jpg", "JPEG cannot hold 32-bit float cells"),
                list(float, "f.xyz", "XYZ cannot hold NoData"))
for (case in refused) {
  before <- list.files(data)
  expect_error(.Call("raster.save_as", case[[1]], file.path(data, case[[2]]), FALSE),
               paste("save_as() failed:", case[[3]]), fixed = TRUE, info = case[[2]])
  expect_identical(list.files(data), before, info = case[[2]])
}

# MRF takes NoData only while its file is made: a copy gets it then, and
# its missing cells stay missing (statistics leave them out).
expect_true(.Call("raster.save_as", float, file.path(data, "copy.mrf"), FALSE))
expect_identical(cells(file.path(data, "copy.mrf")), c(1, 2.5, -9999, -3))
expect_equal(.Call("raster.rasterinfo", raster_of(opened(file.path(data, "copy.mrf")), bands = 1L))$nodata, -9999)
made <- new_raster("made.mrf", 9L, nodata_value = -9999)
expect_true(.Call("raster.write_pixelblock", made, given, c(0L, 0L, 2L, 2L)))
.Call("raster.commit", made, "build-stats")
expect_identical(cells(file.path(data, "made.mrf")), c(1, 2.5, -9999, -3))
committed <- new("raster_dataset")
.Call("raster_dataset.create_from", committed, made)
band <- .Call("dataset.props", committed)$bands[[1]]
expect_equal(c(band$min, band$max), c(-3, 2.5))

# Creations the format cannot hold make nothing.
before <- list.files(data)
expect_error(new_raster("new.png", 9L), "PNG cannot hold 32-bit float cells", fixed = TRUE)
expect_error(new_raster("new.gif", 6L), "GIF cannot hold 16-bit signed cells", fixed = TRUE)
expect_identical(list.files(data), before)
# XYZ keeps no NoData: the property is refused, the raster made without it.
expect_warning(xyz <- new_raster("new.xyz", 9L, nodata_value = -9999), "incorrect parameter: nodata_value")
expect_null(.Call("raster.rasterinfo", xyz)$nodata)

unlink(data, recursive = TRUE)
