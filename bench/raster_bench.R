# Times reading and writing a 4000 x 4000 float32 GeoTIFF from R: tesslink's
# raster routines against terra, side by side in one run. Each figure is the
# median of three runs; each run opens the file afresh and releases
# everything it made; targets are removed before the clock starts.
#
#   Rscript bench/raster_bench.R BUILD [SIZE]
#
# read   px <- numeric(n), then dataset.open, raster.create and one
#        raster.fill_pixelblock of the whole raster, against
#        terra::values(rast(file));
# fill   the same into a px made and touched before the clock, against the
#        C++ benchmark's RasterIO into a touched buffer (raster_read_bench,
#        run from here, which also makes the file);
# write  raster.create (.tif, pixel type 9) + raster.write_pixelblock +
#        raster.commit + object.release_internals, against rast() +
#        values<- + writeRaster(datatype = "FLT4S"), uncompressed
#        (gdal = "COMPRESS=NONE", the same file) and with terra's default.
usage <- "usage: Rscript raster_bench.R BUILD [SIZE]"
script_folder <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_folder, "bench_setup.R"))
size <- if (length(args) > 1) as.integer(args[2]) else 4000L
have_terra <- suppressMessages(requireNamespace("terra", quietly = TRUE))
if (!have_terra) cat("terra is not installed (scripts/install-deps.sh bench): only tesslink is timed\n")

# ---- the file, and the C++ figures of the same read
data_folder <- file.path(build, "bench-data")
cpp <- system2(file.path(build, "bin", "raster_read_bench"),
               c("--data", shQuote(data_folder), "--size", size, "--repeat", runs), stdout = TRUE)
cat(paste0(cpp, "\n"), sep = "")
seconds_of <- function(pattern) {
  found <- grep(pattern, cpp, value = TRUE)
  if (length(found)) as.numeric(sub(".*\\s([0-9.]+) s$", "\\1", found[1])) else NA
}
rasterio <- seconds_of("RasterIO")
read_block_cpp <- seconds_of("read_block")
file <- file.path(data_folder, paste0("raster-", size, ".tif"))
if (!file.exists(file)) stop("the benchmark raster was not made: ", file)
n <- as.double(size) * size
window <- c(0L, 0L, size, size)

median_seconds <- function(run, before = function() NULL) {
  times <- numeric(runs)
  for (k in seq_len(runs)) {
    before()
    invisible(gc())
    times[k] <- system.time(run())[["elapsed"]]
  }
  median(times)
}

# ---- the contenders
opened_raster <- function(path) {
  dataset <- new("dataset")
  .Call("dataset.create", dataset)
  .Call("dataset.open", dataset, path)
  raster <- new("raster")
  .Call("raster.create", raster, dataset, list(bands = 1L))
  .Call("object.release_internals", dataset)
  raster
}
tesslink_fill <- function(px) {
  raster <- opened_raster(file)
  .Call("raster.fill_pixelblock", raster, px, window, 1L)
  .Call("object.release_internals", raster)
  px
}
tesslink_read <- function() tesslink_fill(numeric(n))
terra_read <- function() terra::values(terra::rast(file))

values <- tesslink_read()
target <- file.path(tempdir(), "raster-bench-out.tif")
remove_target <- function() unlink(c(target, paste0(target, ".aux.xml")))
tesslink_write <- function() {
  raster <- new("raster")
  .Call("raster.create", raster, NULL,
        list(sr = 32611L, pixel_type = 9L, dim = c(size, size), cellsize_y = 30, cellsize_x = 30,
             origin_y = 4100000, origin_x = 500000, path = target))
  .Call("raster.write_pixelblock", raster, values, window)
  .Call("raster.commit", raster, "")
  .Call("object.release_internals", raster)
}
terra_write <- function(options) {
  r <- terra::rast(nrows = size, ncols = size, xmin = 500000, xmax = 500000 + 30 * size,
                   ymin = 4100000 - 30 * size, ymax = 4100000, crs = "EPSG:32611")
  terra::values(r) <- values
  terra::writeRaster(r, target, datatype = "FLT4S", gdal = options, overwrite = TRUE)
}

# ---- the runs
cat(sprintf("raster benchmark from R: %d x %d float32 cells, median of %d\n", size, size, runs))
line <- function(what, seconds) cat(sprintf("  %-58s %7.3f s\n", what, seconds))
ratio <- function(what, mine, theirs, goal)
  cat(sprintf("  %-58s %7.2f (goal %s)\n", what, mine / theirs, goal))

read_mine <- median_seconds(tesslink_read)
line("read: numeric(n) + raster.fill_pixelblock", read_mine)
px <- numeric(n)
px[] <- 0
fill_mine <- median_seconds(function() tesslink_fill(px))
line("fill: raster.fill_pixelblock into a made px", fill_mine)
stopifnot(identical(px, values))
if (!is.na(rasterio)) ratio("fill / C++ RasterIO", fill_mine, rasterio, "<= 1.5")
# What R adds to the host-access library's own read of the same slices.
if (!is.na(read_block_cpp)) ratio("fill / C++ open_raster + read_block", fill_mine, read_block_cpp, "about 1")
write_mine <- median_seconds(tesslink_write, remove_target)
line("write: raster.create + write_pixelblock + commit + release", write_mine)
check <- opened_raster(target)
stopifnot(identical(.Call("raster.fill_pixelblock", check, numeric(n), window, 1L), values))
invisible(.Call("object.release_internals", check))

if (have_terra) {
  read_terra <- median_seconds(terra_read)
  line("read: terra::values(rast(file))", read_terra)
  stopifnot(isTRUE(all.equal(as.vector(terra_read()), values)))
  ratio("read / terra", read_mine, read_terra, "<= 0.4")
  for (options in list(c(uncompressed = "COMPRESS=NONE"), c(default = ""))) {
    gdal <- if (nzchar(options)) options else character(0)
    write_terra <- median_seconds(function() terra_write(gdal), remove_target)
    line(sprintf("write: terra rast + values<- + writeRaster (%s)", names(options)), write_terra)
    ratio(sprintf("write / terra (%s)", names(options)), write_mine, write_terra, "< 1")
  }
}
remove_target()
