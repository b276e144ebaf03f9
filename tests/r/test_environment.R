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

# ---- integers keep their digits: 100000 is neither "1e+05" nor a lost list
use_file(paste0("[", paste(c(
  '{"name": "long", "type": "GPLong", "value": 100000}',
  '{"name": "largest", "type": "GPLong", "value": 2147483647}',
  '{"name": "text", "type": "GPString", "value": 100000}',
  '{"name": "longs", "type": "GPMultiValue", "member_type": "GPLong", "value": [1, 2000000]}',
  '{"name": "texts", "type": "GPMultiValue", "value": ["a;b", "c"]}'), collapse = ","), "]"))
expect_identical(.Call("tess_getEnv"), list(long = 100000L, largest = 2147483647L, text = "100000",
                                            longs = list(1L, 2000000L), texts = list("a;b", "c")))

# ---- a file that does not read gives what was read so far, nothing, and the
# host's reason (the file and where) as a warning
environment_of <- function(path) {
  Sys.setenv(TESS_HOST_ENVIRONMENT_FILE = path)
  warned <- character()
  value <- withCallingHandlers(.Call("tess_getEnv"), warning = function(w) {
    warned <<- c(warned, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warned = warned)
}
written <- function(json) {
  path <- tempfile("environment", fileext = ".json")
  writeLines(json, path)
  path
}
folder <- tempfile("environment")
dir.create(folder)
broken <- list(
  c(written("[{"), "(at offset "),
  c(written('[{"name": "a", "type": "GPLong", "value": 1},'), "(at offset "),
  c(folder, "is a folder, not a file"),
  c(file.path(folder, "missing.json"), "No such file or directory"),
  c(written('[{"name": "a", "type": "GPLong", "value": 2147483648}]'),
    "setting 1: GPLong value: not a 32-bit integer: '2147483648'"),
  c(written('[{"name": "a", "type": "GPString", "value": "x\\u0000y"}]'), "at offset 46: a text holds \\u0000"))
for (case in broken) {
  got <- environment_of(case[1])
  expect_identical(got$value, list(NULL), info = case[1])
  expect_identical(length(got$warned), 1L, info = case[1])
  expect_true(startsWith(got$warned[1], paste0(case[1], ": ")), info = got$warned[1])
  expect_true(grepl(case[2], got$warned[1], fixed = TRUE), info = got$warned[1])
}
# Where warnings are errors, the reason is the error.
old <- options(warn = 2)
expect_error(environment_of(broken[[3]][1]), paste0("(converted from warning) ", folder, ": is a folder"),
             fixed = TRUE)
options(old)

# A FIFO is refused at once. A reader that opened it as a file would wait for
# a writer for ever, so the call runs in a child R that `timeout` ends.
fifo <- file.path(folder, "environment.fifo")
stopifnot(system2("mkfifo", shQuote(fifo)) == 0)
child <- paste0("library(tesslink); invisible(.Call('tess_initialize')); w <- character(); ",
                "v <- withCallingHandlers(.Call('tess_getEnv'), warning = function(c) { ",
                "w <<- conditionMessage(c); invokeRestart('muffleWarning') }); ",
                "cat(identical(v, list(NULL)), w, sep = '\\n')")
out <- suppressWarnings(system2("timeout", c("60", shQuote(file.path(R.home("bin"), "Rscript")), "-e", shQuote(child)),
                                stdout = TRUE, env = paste0("TESS_HOST_ENVIRONMENT_FILE=", shQuote(fifo))))
expect_null(attr(out, "status"), info = "timeout ends the child with 124")
expect_identical(out, c("TRUE", paste0(fifo, ": is a FIFO, not a regular file")))

Sys.unsetenv("TESS_HOST_ENVIRONMENT_FILE")
expect_identical(names(.Call("tess_getEnv"))[1], "workspace")
