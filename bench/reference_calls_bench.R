# Times the calls that read a layer's spatial reference (table.fields,
# table.select of one column, dataset.sr) on a layer whose reference has no
# EPSG code next to the same calls on one with a code. Each figure is the
# median per call of a few hundred calls on an opened dataset, after one
# call that warms what the host keeps; the ratio is no-code over code.
#
#   Rscript bench/reference_calls_bench.R BUILD
usage <- "usage: Rscript reference_calls_bench.R BUILD"
script_folder <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
source(file.path(script_folder, "bench_setup.R"))

folder <- file.path(build, "bench-data", "references")
dir.create(folder, recursive = TRUE, showWarnings = FALSE)
points <- '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{"a":1},"geometry":{"type":"Point","coordinates":[1,2]}}]}'
layers <- c(
  "with a code" = "EPSG:32633",
  "without a code" = "+proj=tmerc +lat_0=1.5 +lon_0=17.3 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=m +no_defs")
source_file <- file.path(folder, "points.geojson")
writeLines(points, source_file)
stores <- vapply(names(layers), function(name) {
  store <- file.path(folder, paste0(gsub(" ", "_", name), ".gpkg"))
  unlink(store)
  status <- system2("ogr2ogr", c("-f", "GPKG", "-a_srs", shQuote(layers[[name]]), "-nln", "pts",
                                 shQuote(store), shQuote(source_file)))
  if (status != 0) stop("ogr2ogr failed")
  store
}, "")

calls <- list(
  "table.fields" = function(object) .Call("table.fields", object),
  "table.select a" = function(object) .Call("table.select", object, "a", list()),
  "dataset.sr" = function(object) .Call("dataset.sr", object))
per_call <- function(store, call) {
  object <- new("dataset")
  .Call("dataset.create", object)
  if (!.Call("dataset.open", object, file.path(store, "pts"))) stop("cannot open ", store)
  call(object)
  times <- replicate(5, system.time(for (i in 1:100) call(object))[["elapsed"]] / 100)
  .Call("object.release_internals", object)
  median(times)
}

cat("calls on a layer whose spatial reference has no EPSG code (per call, median of 5 x 100):\n")
for (name in names(calls)) {
  with_code <- per_call(stores[["with a code"]], calls[[name]])
  without <- per_call(stores[["without a code"]], calls[[name]])
  cat(sprintf("  %-15s with a code %8.3f ms  without %8.3f ms  ratio %.2f\n", name, 1000 * with_code,
              1000 * without, without / with_code))
}
