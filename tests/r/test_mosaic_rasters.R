# Rasters over a mosaic dataset of the stand-in host: the mosaic rule set
# from R changes what a window reads, a save writes the mosaicked cells, a
# member gone from disk makes the read fail with the host's reason, and the
# planes hold the bands asked for, each cell the member cell at its place.
library(tinytest)
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("mosaics")
dir.create(data)
# tile1 (30), tile2 (10) and tile3 (20), 10 m cells, each 6 x 6 cells of data
# inside a NoData margin, the next one 2 cells down and right: on the
# mosaic's 12 x 12 grid they hold rows and columns 1-6, 3-8 and 5-10.
make_set <- function(name) {
  folder <- file.path(data, name)
  stopifnot(system2(fixtures, c("mosaic-set", shQuote(folder))) == 0)
  folder
}
mosaic_of <- function(folder) {
  dataset <- new("dataset")
  .Call("dataset.create", dataset)
  .Call("dataset.open", dataset, file.path(folder, "tiles.gdb", "tiles"))
  r <- new("raster")
  .Call("raster.create", r, dataset, list(bands = 1L))
  r
}
cells <- function(r, window) {
  px <- numeric(window[3] * window[4])
  .Call("raster.fill_pixelblock", r, px, window, 1L)
}

set <- make_set("set")
tiles <- mosaic_of(set)
info <- .Call("raster.rasterinfo", tiles)
expect_identical(c(info$nrow, info$ncol), c(12L, 12L))

# Rows 6 and 7, columns 4-9: tile1 and tile2 meet at column 4 of row 6, all
# three in columns 5-6, tile2 and tile3 in columns 7-8; column 9 is tile3's
# alone. The first case is the rule the mosaic was made with; every later one
# reads the same window again after the change.
seam <- c(6L, 4L, 2L, 6L)
rules <- list(
  list(rule = NULL, row6 = c(30, 30, 30, 10, 10, 20), row7 = c(10, 10, 10, 10, 10, 20)),
  list(rule = list(operator = "Max"), row6 = c(30, 30, 30, 20, 20, 20), row7 = c(10, 20, 20, 20, 20, 20)),
  list(rule = list(operator = "Min"), row6 = c(10, 10, 10, 10, 10, 20), row7 = c(10, 10, 10, 10, 10, 20)),
  list(rule = list(operator = "Mean"), row6 = c(20, 20, 20, 15, 15, 20), row7 = c(10, 15, 15, 15, 15, 20)),
  list(rule = list(method = "ByAttribute", operator = "First", OrderField = "ItemOrder", OrderValue = 3,
                   Ascending = TRUE),
       row6 = c(10, 20, 20, 20, 20, 20), row7 = c(10, 20, 20, 20, 20, 20)),
  list(rule = list(method = "ByAttribute", OrderField = "ItemOrder", OrderValue = 1, Ascending = TRUE),
       row6 = c(30, 30, 30, 10, 10, 20), row7 = c(10, 10, 10, 10, 10, 20)),
  list(rule = list(method = "None", Ascending = FALSE), row6 = c(10, 20, 20, 20, 20, 20),
       row7 = c(10, 20, 20, 20, 20, 20)))
for (case in rules) {
  what <- paste(deparse(case$rule), collapse = " ")
  if (!is.null(case$rule)) expect_true(.Call("raster.update", tiles, list(mosaic = case$rule)), info = what)
  expect_identical(cells(tiles, seam), c(case$row6, case$row7), info = what)
}
# A name the rule does not know stops the list with a warning; the settings
# before it stay, the rest are not made.
expect_warning(expect_false(.Call("raster.update", tiles, list(mosaic = list(operator = "Max", order = 1,
                                                                            operator = "Min")))),
               "incorrect parameter: mosaic")
expect_identical(cells(tiles, seam), c(rules[[2]]$row6, rules[[2]]$row7), info = "Max, taken before the stop")

# Saved, the mosaic is its cells under the rule in force, NoData where no
# member reaches.
whole <- c(0L, 0L, 12L, 12L)
mosaicked <- cells(tiles, whole)
expect_equal(mosaicked[1], info$nodata, info = "the corner no tile covers")
copy <- file.path(data, "mosaic.tif")
expect_true(.Call("raster.save_as", tiles, copy, FALSE))
saved <- new("dataset")
.Call("dataset.create", saved)
.Call("dataset.open", saved, copy)
back <- new("raster")
.Call("raster.create", back, saved, list(bands = 1L))
expect_identical(cells(back, whole), mosaicked)
expect_identical(.Call("raster.rasterinfo", back)$pixel_type, info$pixel_type)

# A member deleted after the mosaic was opened: the next read fails with the
# host's reason, not with cells of the members left.
broken_set <- make_set("broken")
broken <- mosaic_of(broken_set)
expect_equal(cells(broken, c(0L, 0L, 2L, 2L)), c(rep(info$nodata, 3), 30))
stopifnot(file.remove(file.path(broken_set, "tiles", "tile2.tif")))
expect_error(cells(broken, seam), "Raster Function is not Valid", fixed = TRUE)

# Members whose every cell differs, two bands each: cells_b lies a quarter
# cell off cells_a's grid. The mosaic's cells are 10 m, its planes hold the
# bands asked for in the asked order, and each cell is the cell of the first
# member under its centre that is not NoData, as the members read alone.
cell_set <- file.path(data, "cells")
stopifnot(system2(fixtures, c("mosaic-cells", shQuote(cell_set))) == 0)
raster_over <- function(path, bands) {
  dataset <- new("dataset")
  .Call("dataset.create", dataset)
  .Call("dataset.open", dataset, path)
  r <- new("raster")
  .Call("raster.create", r, dataset, list(bands = bands))
  r
}
planes <- function(r, count) {
  info <- .Call("raster.rasterinfo", r)
  .Call("raster.fill_pixelblock", r, numeric(info$nrow * info$ncol * count), c(0L, 0L, info$nrow, info$ncol),
        seq_len(count))
}
members <- file.path(cell_set, "members", c("cells_a.tif", "cells_b.tif"))
member_planes <- function(info, bands, order) {
  column <- rep(seq_len(info$ncol) - 0.5, times = info$nrow)
  row <- rep(seq_len(info$nrow) - 0.5, each = info$ncol)
  x <- info$extent[["xmin"]] + column * info$cellsize[1]
  y <- info$extent[["ymax"]] - row * info$cellsize[2]
  unlist(lapply(bands, function(band) {
    out <- rep(NA_real_, length(x))
    for (path in order) {
      member <- raster_over(path, band)
      m <- .Call("raster.rasterinfo", member)
      cells <- planes(member, 1L)
      mc <- floor((x - m$extent[["xmin"]]) / m$cellsize[1])
      mr <- floor((m$extent[["ymax"]] - y) / m$cellsize[2])
      inside <- mc >= 0 & mc < m$ncol & mr >= 0 & mr < m$nrow
      value <- rep(NA_real_, length(x))
      value[inside] <- cells[mr[inside] * m$ncol + mc[inside] + 1]
      value[value %in% m$nodata] <- NA
      take <- is.na(out) & !is.na(value)
      out[take] <- value[take]
    }
    out[is.na(out)] <- info$nodata
    out
  }))
}
shifted <- file.path(cell_set, "cells.gdb", "shifted")
for (bands in list(c(2L, 1L), 2L, c(1L, 1L, 2L))) {
  what <- paste("bands", paste(bands, collapse = " "))
  r <- raster_over(shifted, bands)
  info <- .Call("raster.rasterinfo", r)
  expect_equal(info$cellsize, c(10, 10), info = what)
  expect_identical(planes(r, length(bands)), member_planes(info, bands, members), info = what)
}
# The rule changed from R, and the save of the asked bands.
r <- raster_over(shifted, c(2L, 1L))
info <- .Call("raster.rasterinfo", r)
expect_true(.Call("raster.update", r, list(mosaic = list(Ascending = FALSE))))
descending <- member_planes(info, c(2L, 1L), rev(members))
expect_identical(planes(r, 2L), descending)
expect_false(identical(descending, member_planes(info, c(2L, 1L), members)))
copy <- file.path(data, "shifted.tif")
expect_true(.Call("raster.save_as", r, copy, FALSE))
back <- raster_over(copy, 1:2)
expect_identical(planes(back, 2L), descending)
expect_equal(.Call("raster.rasterinfo", back)$extent, info$extent)

unlink(data, recursive = TRUE)
