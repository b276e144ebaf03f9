# Times reading a million-row point layer into R: tesslink's table.select
# (coordinates) against sf::st_read and terra::vect on the same GeoPackage
# layer (integer, double, string and date fields and the point geometry).
# Each figure is the median of three runs; ratios are tesslink's time over
# the other's (below 1: tesslink is faster).
#
#   Rscript bench/select_bench.R BUILD [ROWS]
#
# The data is made with the build's fixture generator on first use and kept
# under BUILD/bench-data/<rows>/ (the C++ selection benchmark keeps its copy
# there too). OGR's Arrow stream is not reachable from R here (sf before
# 1.0-14 has no use_stream, and there is no nanoarrow); the C++ benchmark
# times it.
usage <- "usage: Rscript select_bench.R BUILD [ROWS]"
script_folder <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_folder, "bench_setup.R"))

# ---- the data, made once per row count; the marker says it is complete
folder <- file.path(build, "bench-data", rows)
store <- file.path(folder, "points.gpkg")
marker <- paste0(store, ".complete")
if (!file.exists(marker)) {
  dir.create(folder, recursive = TRUE, showWarnings = FALSE)
  unlink(store)
  cat(sprintf("making a GeoPackage of %d points at %s ...\n", rows, store))
  made <- system.time(status <- system2(file.path(build, "bin", "tess-fixtures"),
                                        c("point-rows-gpkg", shQuote(store), rows)))
  if (status != 0) stop("the fixture generator failed")
  writeLines(as.character(rows), marker)
  cat(sprintf("  made in %.1f s\n", made[["elapsed"]]))
}

# ---- the contenders
layer <- "points"

tesslink_select <- function() {
  object <- new("dataset")
  .Call("dataset.create", object)
  .Call("dataset.open", object, file.path(store, layer))
  # Every field but the object id, as the readers below give them.
  types <- .Call("table.fields", object)
  fields <- names(types)[types != "OID"]
  columns <- .Call("table.select", object, fields, list(selected = FALSE))
  .Call("object.release_internals", object)
  length(columns$count)
}

contenders <- list(tesslink = tesslink_select)
if (suppressMessages(requireNamespace("sf", quietly = TRUE))) {
  contenders$sf <- function() nrow(sf::st_read(store, layer = layer, quiet = TRUE))
} else {
  cat("sf is not installed (scripts/install-deps.sh bench): skipped\n")
}
# terra's modules talk while they load; the load is not what is timed.
if (suppressMessages(suppressWarnings(requireNamespace("terra", quietly = TRUE)))) {
  contenders$terra <- function() nrow(terra::vect(store, layer = layer))
} else {
  cat("terra is not installed (scripts/install-deps.sh bench): skipped\n")
}

median_time <- function(run) {
  times <- numeric(runs)
  for (i in seq_len(runs)) {
    invisible(gc())
    n <- NA
    times[i] <- system.time(n <- run())[["elapsed"]]
    if (!identical(as.integer(n), rows)) stop(sprintf("read %s rows instead of %d", format(n), rows))
  }
  median(times)
}

cat(sprintf("reading %d points with integer, double, string and date fields (median of %d):\n", rows, runs))
times <- vapply(contenders, median_time, 0)
for (name in names(times)) cat(sprintf("  %-9s %7.3f s  %10.0f rows/s\n", name, times[[name]], rows / times[[name]]))
for (name in setdiff(names(times), "tesslink"))
  cat(sprintf("  tesslink / %-6s %.2f\n", name, times[["tesslink"]] / times[[name]]))

# What R itself needs to make the string column: as many distinct strings as
# the layer's names, read by readLines (no GIS reader can make them faster).
names_file <- tempfile(fileext = ".txt")
writeLines(paste0("p", seq_len(rows)), names_file)
floor_time <- median_time(function() length(readLines(names_file, encoding = "UTF-8")))
unlink(names_file)
cat(sprintf("  R's own floor for the %d strings (readLines): %.3f s; tesslink less that: %.3f s\n",
            rows, floor_time, times[["tesslink"]] - floor_time))
