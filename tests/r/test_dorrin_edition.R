# The Dorrin edition from standalone R over the stand-in Dorrin installation
# (rlib-dorrin, registry-dorrin beside the build tree's registry): the binding
# names the bin folder, rows are selected and written, and the portal is not
# supported.
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
build <- dirname(Sys.getenv("WINC_REGISTRY_DIR"))
dorrin_lib <- file.path(build, "rlib-dorrin")
if (!dir.exists(file.path(dorrin_lib, "tesslink"))) exit_file("no Dorrin build of the package")
Sys.setenv(WINC_REGISTRY_DIR = file.path(build, "registry-dorrin"))
gdal_data_before <- Sys.getenv("GDAL_DATA")
library(tesslink, lib.loc = dorrin_lib)
expect_true(is.loaded("tess_initialize", PACKAGE = "nimbrel"))

bin <- file.path(build, "host-install-dorrin", "bin")
status <- .Call("tess_initialize")
expect_identical(status$path, bin)
expect_true(grepl("^10\\.8\\.1\\.[0-9]+$", status$version), info = status$version)
if (!nzchar(gdal_data_before))
  expect_identical(Sys.getenv("GDAL_DATA"), file.path(bin, "loxodata", "gdaldata"))

source("helpers.R")
folder <- tempfile("dorrin")
dir.create(folder)
fixtures <- file.path(build, "bin", "tess-fixtures")
gpkg <- file.path(folder, "sample.gpkg")
stopifnot(system2(fixtures, c("gpkg", shQuote(gpkg), 5)) == 0)
# Not a layer: `selected` leaves the where clause alone.
expect_identical(select(file.path(gpkg, "points"), "count", where_clause = "count < 3", selected = TRUE),
                 list(count = 0:2))

target <- file.path(folder, "written.gpkg", "plain")
expect_null(write_frame(target, data.frame(count = c(4L, NA, 6L), label = c("a", "b", NA))))
expect_identical(select(target, c("count", "label")), list(count = c(4L, NA, 6L), label = c("a", "b", NA)))

portal_text <- "Not supported. Use TessellonNuvex"
expect_null(.Call("tess_portal", NULL, NULL, NULL, NULL))
expect_error(.Call("tess_portal", "https://one.example/portal", "ada", "secret", NULL), portal_text, fixed = TRUE)
unlink(folder, recursive = TRUE)
