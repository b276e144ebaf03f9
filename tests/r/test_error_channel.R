# A routine's error names the cause of its own call: after any failing call
# (or one that left a text unread), the next failing call raises exactly the
# text it raises alone. Pairs across the routine families, then the Dorrin
# edition's portal, which leaves its "not supported" text behind.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)
source("helpers.R")

build <- dirname(Sys.getenv("WINC_REGISTRY_DIR"))
fixtures <- file.path(build, "bin", "tess-fixtures")
data <- tempfile("error_channel")
dir.create(data)
tif <- file.path(data, "a.tif")
stopifnot(system2(fixtures, c("tif", shQuote(tif))) == 0)
gpkg <- file.path(data, "sample.gpkg")
stopifnot(system2(fixtures, c("gpkg", shQuote(gpkg), 3)) == 0)
raster <- new("raster")
.Call("raster.create", raster, opened(tif), list(bands = 1L))

reason <- function(call) tryCatch(suppressWarnings({ call(); "<no error>" }), error = conditionMessage)

earlier <- list(
  "a save into a missing folder" = function() .Call("raster.save_as", raster, "/no/such/dir/x.tif", FALSE),
  "a save into a format that cannot hold it" = function()
    .Call("raster.save_as", raster, file.path(data, "x.gif"), FALSE),
  "an update with an unknown code" = function() .Call("raster.update", raster, list(sr = 999999L)),
  "a selection with a reference that does not resolve" = function()
    .Call("table.select", opened(file.path(gpkg, "points")), "name", list(sr = 999999L)),
  "an open of a missing path" = function() opened(file.path(data, "missing.tif")))
later <- list(
  "a creation in a missing folder" = function()
    .Call("raster.create", new("raster"), NULL,
          list(sr = 4326L, pixel_type = 9L, dim = c(2L, 2L), cellsize_y = 1, cellsize_x = 1, origin_y = 0,
               origin_x = 0, path = "/no/such/dir/y.tif")),
  "an open of a missing path" = function() opened(file.path(data, "missing.tif")),
  "a raster over a dataset never opened" = function() {
    never <- new("dataset")
    .Call("dataset.create", never)
    .Call("raster.create", new("raster"), never, list(bands = 1L))
  },
  "a write into a missing folder" = function() write_frame("/no/such/dir/t.gpkg/t", data = list(a = 1:2)))

for (second in names(later)) {
  alone <- reason(later[[second]])
  expect_true(nzchar(alone) && alone != "<no error>", info = second)
  for (first in names(earlier)) {
    invisible(reason(earlier[[first]]))
    expect_identical(reason(later[[second]]), alone, info = paste(second, "after", first))
  }
}

# The Dorrin edition, in an R of its own: its portal leaves a text unread.
dorrin_lib <- file.path(build, "rlib-dorrin")
if (dir.exists(file.path(dorrin_lib, "tesslink"))) {
  script <- file.path(data, "dorrin.R")
  writeLines(c(
    sprintf("Sys.setenv(WINC_REGISTRY_DIR = %s)", deparse(file.path(build, "registry-dorrin"))),
    sprintf("library(tesslink, lib.loc = %s)", deparse(dorrin_lib)),
    "invisible(.Call('tess_initialize'))",
    "reason <- function(call) tryCatch({ call(); '<no error>' }, error = conditionMessage)",
    sprintf("missing <- %s", deparse(file.path(data, "missing.tif"))),
    "open <- function() { x <- new('dataset'); .Call('dataset.create', x); .Call('dataset.open', x, missing) }",
    "alone <- reason(open)",
    "invisible(.Call('tess_portal', NULL, NULL, NULL, NULL))",
    "cat(alone, reason(open), sep = '\\n')"), script)
  said <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = TRUE, stderr = FALSE)
  expect_identical(length(said), 2L)
  expect_identical(said[2], said[1])
}
unlink(data, recursive = TRUE)
