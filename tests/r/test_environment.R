# tess_getEnv against the stand-in host: the shipped default settings, one R
# type per kind of value, and lists of one's own through the host's
# environment file.
bind_error <- "Could not bind to a valid Tessellon installation"
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
expect_error(.Call("tess_getEnv"), bind_error, fixed = TRUE)
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

# ---- the default list, in the file's order
env <- .Call("tess_getEnv")
expect_identical(names(env), c("workspace", "configKeyword", "cellSize", "autoCommit", "overwriteOutput",
                               "outputCoordinateSystem", "cartographicCoordinateSystem", "extent",
                               "geographicTransformations", "snapRaster", "mask", "XYTolerance"))
expect_null(env$workspace)
expect_identical(env$configKeyword, "DEFAULTS")
expect_identical(env$cellSize, 30.5)
expect_identical(env$autoCommit, 1000L)
expect_identical(env$overwriteOutput, FALSE)
expect_true(startsWith(env$outputCoordinateSystem, "GEOGCS["))
expect_true(startsWith(env$cartographicCoordinateSystem, "PROJCS["))
expect_equal(env$extent, c(xmin = -180, ymin = -90, xmax = 180, ymax = 90))
expect_identical(env$geographicTransformations, list("NAD_1983_To_WGS_1984_1", "NAD_1927_To_WGS_1984_4"))
expect_null(env$snapRaster)
expect_null(env$mask)
expect_identical(env$XYTolerance, "0.001 Meters")

# ---- files of one's own: each is read once per process, so each test has its own
use_file <- function(json) {
  path <- tempfile("environment", fileext = ".json")
  writeLines(json, path)
  Sys.setenv(TESS_HOST_ENVIRONMENT_FILE = path)
  path
}

# Past the builder's first capacity, with every kind of value.
settings <- sprintf('{"name": "s%d", "type": "GPLong", "value": %d}', 1:50, 1:50)
use_file(paste0("[", paste(c(settings,
  '{"name": "flag", "type": "GPBoolean", "value": true}',
  '{"name": "nested", "type": "GPMultiValue", "member_type": "GPMultiValue:GPDouble", "value": "1,2;3"}',
  '{"name": "empty list", "type": "GPMultiValue", "member_type": "GPDouble", "value": null}',
  '{"name": "unicode \\u00e9", "type": "GPString", "value": "caf\\u00e9"}'), collapse = ","), "]"))
many <- .Call("tess_getEnv")
expect_identical(length(many), 54L)
expect_identical(names(many)[1:50], sprintf("s%d", 1:50))
expect_identical(unname(unlist(many[1:50])), 1:50)
expect_true(many$flag)
expect_identical(many$nested, list(list(1, 2), list(3)))
expect_null(many[["empty list"]])
expect_identical(many[["unicode \u00e9"]], "caf\u00e9")
expect_identical(Encoding(names(many)[54]), "UTF-8")

# A host that enumerates nothing: one NULL element without names.
use_file("[]")
none <- .Call("tess_getEnv")
expect_identical(none, list(NULL))

# A file that does not parse gives what was read so far: nothing.
use_file("[{")
expect_identical(.Call("tess_getEnv"), list(NULL))
Sys.unsetenv("TESS_HOST_ENVIRONMENT_FILE")
expect_identical(names(.Call("tess_getEnv"))[1], "workspace")
