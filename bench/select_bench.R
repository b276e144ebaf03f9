# Times reading a million-row point layer into R: tesslink's table.select
# (coordinates) against sf::st_read and terra::vect on the same GeoPackage
# layer (integer, double, string and date fields and the point geometry).
# Each figure is the median of five runs, taken in turns; ratios are
# tesslink's time over the other's (below 1: tesslink is faster). The floor
# of tesslink's time is R's own time for the strings plus the C++ selection
# of the same rows (bench/select_probe.cpp), timed in the same run.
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
# The floor below is two times of their own: more runs steady the ratio.
runs <- 5L

source(file.path(script_folder, "bench_points.R"))
store <- point_store()

# ---- the contenders
layer <- "points"
tesslink_select <- function() length(tesslink_select_columns(store, layer)$count)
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

one_time <- function(run) {
  invisible(gc())
  n <- NA
  seconds <- system.time(n <- run())[["elapsed"]]
  if (!identical(as.integer(n), rows)) stop(sprintf("read %s rows instead of %d", format(n), rows))
  seconds
}
# The median of `runs` runs of each, taken in turns so that a slow moment of
# the machine falls on all of them alike.
median_times <- function(runs_of) {
  times <- matrix(NA_real_, runs, length(runs_of), dimnames = list(NULL, names(runs_of)))
  for (i in seq_len(runs)) for (name in names(runs_of)) times[i, name] <- one_time(runs_of[[name]])
  apply(times, 2, median)
}

# What R itself needs to make the string column: as many distinct strings as
# the layer's names, read by readLines (no GIS reader can make them faster).
names_file <- tempfile(fileext = ".txt")
writeLines(paste0("p", seq_len(rows)), names_file)
floors <- list(strings = function() length(readLines(names_file, encoding = "UTF-8")))

# The same selection through the host-access library that the package loaded,
# its records freed without R values (bench/select_probe.cpp): what is left of
# tesslink's time is R's conversion.
probe <- file.path(build, "lib", "select_probe.so")
host_library <- file.path(system.file("libs", package = "tesslink"), "sablon_nuvex.so")
if (file.exists(probe)) {
  dyn.load(probe)
  probe_fields <- local({
    object <- new("dataset")
    .Call("dataset.create", object)
    .Call("dataset.open", object, file.path(store, layer))
    types <- .Call("table.fields", object)
    .Call("object.release_internals", object)
    names(types)[types != "OID"]
  })
  floors$selection <- function() .Call("select_probe", host_library, file.path(store, layer), probe_fields, 0L)
} else {
  cat(sprintf("%s is not built: the C++ selection is not timed\n", probe))
}

cat(sprintf("reading %d points with integer, double, string and date fields (median of %d):\n", rows, runs))
times <- median_times(c(contenders, floors))
unlink(names_file)
for (name in names(contenders)) cat(sprintf("  %-9s %7.3f s  %10.0f rows/s\n", name, times[[name]], rows / times[[name]]))
for (name in setdiff(names(contenders), "tesslink"))
  cat(sprintf("  tesslink / %-6s %.2f\n", name, times[["tesslink"]] / times[[name]]))
cat(sprintf("  R's own floor for the %d strings (readLines): %.3f s; tesslink less that: %.3f s\n",
            rows, times[["strings"]], times[["tesslink"]] - times[["strings"]]))
if (!is.null(floors$selection)) {
  floor_time <- times[["strings"]] + times[["selection"]]
  cat(sprintf("  the C++ selection alone: %.3f s; tesslink / (strings + selection) %.2f (%.3f s over %.3f s)\n",
              times[["selection"]], times[["tesslink"]] / floor_time, times[["tesslink"]], floor_time))
}
