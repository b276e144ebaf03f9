# Times writing a million points with an integer, a double and a string column
# from R: tesslink's tess_write against sf::st_write, into a new GeoPackage
# and a new file geodatabase. Spatial index: each side's default, and for the
# GeoPackage also both without one (sf's layer option SPATIAL_INDEX=NO; the
# host is asked through TESS_HOST_SPATIAL_INDEX=NO). Whether each written file
# has an index is checked and printed, so a side that could not be asked
# shows as such. Each figure is the median of three runs; ratios are
# tesslink's time over sf's (below 1: tesslink is faster).
#
#   Rscript bench/write_bench.R BUILD [ROWS]
#
# Both sides start from what their users hold: a data frame and a coordinate
# matrix for tess_write, the same data as an sf object for st_write (made
# before the timing). Each run writes into a store that does not exist yet.
usage <- "usage: Rscript write_bench.R BUILD [ROWS]"
script_folder <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_folder, "bench_setup.R"))
have_sf <- suppressMessages(requireNamespace("sf", quietly = TRUE))
if (!have_sf) cat("sf is not installed (scripts/install-deps.sh bench): only tesslink is timed\n")

# ---- the data
i <- seq_len(rows)
data <- data.frame(id = i, value = (i - 1) * 0.25, name = paste("point", i - 1L), stringsAsFactors = FALSE)
coords <- cbind(-117 + ((i - 1L) %% 1000L) * 0.001, 34 + ((i - 1L) %/% 1000L) * 0.001)
points_sf <- if (have_sf) sf::st_as_sf(cbind(data, x = coords[, 1], y = coords[, 2]), coords = c("x", "y"),
                                       crs = 4326)
folder <- file.path(build, "bench-data", paste0("write-r-", rows))
dir.create(folder, recursive = TRUE, showWarnings = FALSE)

# ---- the contenders
tesslink_write <- function(store) {
  result <- .Call("tess_write", file.path(store, "points"),
                  list(simplify = FALSE, shape_info = list(type = "Point", WKID = 4326L), data = data,
                       coords = coords, overwrite = FALSE))
  invisible(result)
}
sf_write <- function(store, with_index) {
  driver <- if (endsWith(store, ".gpkg")) "GPKG" else "OpenFileGDB"
  options <- if (!with_index && driver == "GPKG") "SPATIAL_INDEX=NO" else character(0)
  sf::st_write(points_sf, store, layer = "points", driver = driver, layer_options = options, quiet = TRUE)
}

# ---- what was written: the row count and whether there is a spatial index
inspect <- function(store) {
  if (!have_sf) return(list(rows = NA, index = NA))
  count <- sf::st_read(store, query = "SELECT COUNT(*) AS n FROM points", quiet = TRUE)$n
  index <- if (endsWith(store, ".gpkg")) {
    sf::st_read(store, query = "SELECT COUNT(*) AS n FROM sqlite_master WHERE name LIKE 'rtree_points_%'",
                quiet = TRUE)$n > 0
  } else {
    length(list.files(store, pattern = "\\.spx$")) > 0
  }
  list(rows = as.integer(count), index = index)
}

median_time <- function(store, run) {
  times <- numeric(runs)
  for (k in seq_len(runs)) {
    unlink(store, recursive = TRUE)
    invisible(gc())
    times[k] <- system.time(run())[["elapsed"]]
  }
  written <- inspect(store)
  unlink(store, recursive = TRUE)
  c(list(seconds = median(times)), written)
}

line <- function(what, t) {
  cat(sprintf("  %-10s %8.2f s %12.0f rows/s  rows %s  index %s\n", what, t$seconds, rows / t$seconds,
              format(t$rows), if (is.na(t$index)) "?" else if (t$index) "yes" else "no"))
}

cat(sprintf("writing %d points with integer, double and string columns (median of %d):\n", rows, runs))
for (kind in c("gpkg", "gdb")) {
  for (with_index in c(TRUE, FALSE)) {
    if (!with_index && kind == "gdb") {
      cat("file gdb without an index: OpenFileGDB has no such option, skipped\n")
      next
    }
    if (with_index) Sys.unsetenv("TESS_HOST_SPATIAL_INDEX") else Sys.setenv(TESS_HOST_SPATIAL_INDEX = "NO")
    label <- sprintf("%s, %s", if (kind == "gpkg") "GeoPackage" else "file gdb",
                     if (with_index) "each side's default index" else "without an index")
    cat(label, "\n", sep = "")
    ours_store <- file.path(folder, paste0("tesslink.", kind))
    ours <- median_time(ours_store, function() tesslink_write(ours_store))
    line("tesslink", ours)
    if (have_sf) {
      store <- file.path(folder, paste0("sf.", kind))
      theirs <- median_time(store, function() sf_write(store, with_index))
      line("sf", theirs)
      note <- if (!identical(ours$index, theirs$index)) "  (not comparable: index differs)" else ""
      cat(sprintf("  ratio (time) tesslink/sf %.2f%s\n", ours$seconds / theirs$seconds, note))
    }
  }
}
Sys.unsetenv("TESS_HOST_SPATIAL_INDEX")
