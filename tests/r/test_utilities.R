# tess_delete and the spatial-reference text routines against the stand-in
# host: what gets deleted, WKIDs and texts to PROJ.4 and back, and the
# inputs that give NA.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("utilities")
dir.create(data)
make <- function(kind, name, ...) {
  path <- file.path(data, name)
  stopifnot(system2(fixtures, c(kind, shQuote(path), ...)) == 0)
  path
}
opens <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  isTRUE(tryCatch(.Call("dataset.open", object, path), error = function(e) FALSE))
}

# ---- tess_delete
for (path in list(NULL, 3, "", character(0)))
  expect_error(.Call("tess_delete", path), "missing path", fixed = TRUE)

gdb <- make("gdb", "delete.gdb", 2)
expect_true(opens(file.path(gdb, "points")))
expect_true(.Call("tess_delete", file.path(gdb, "points")))
expect_false(opens(file.path(gdb, "points")))
expect_true(opens(file.path(gdb, "plain")), info = "the other table stays")
expect_false(.Call("tess_delete", file.path(gdb, "points")), info = "already gone")

# A relative path is taken against R's working directory.
gpkg <- make("gpkg", "relative.gpkg", 2)
old <- setwd(data)
expect_true(.Call("tess_delete", "relative.gpkg"))
setwd(old)
expect_false(file.exists(gpkg))

# ---- tess_fromWkt2P4 and tess_fromP42Wkt
wgs84 <- .Call("tess_fromWkt2P4", 4326L)
expect_true(grepl("+proj=longlat", wgs84, fixed = TRUE), info = wgs84)
expect_identical(.Call("tess_fromWkt2P4", 4326), wgs84)
expect_true(grepl("+proj=utm +zone=11", .Call("tess_fromWkt2P4", 32611), fixed = TRUE))

# Text: WKT to PROJ.4, trailing blanks ignored; PROJ.4 to WKT and back.
wkt <- .Call("tess_fromP42Wkt", paste0(wgs84, "   "))
expect_true(grepl("^GEOGCS\\[", wkt), info = wkt)
expect_identical(.Call("tess_fromWkt2P4", paste0(wkt, "  ")), .Call("tess_fromWkt2P4", wkt))
expect_true(grepl("+proj=longlat", .Call("tess_fromWkt2P4", wkt), fixed = TRUE))

# What converts to nothing is NA, never an error.
for (x in list(4326.5, integer(0), NULL, TRUE, "   ", "not a spatial reference"))
  expect_identical(.Call("tess_fromWkt2P4", x), NA_character_, info = deparse(x))
for (x in list(NULL, FALSE, "  ", "+proj=nonsense", 4326))
  expect_identical(.Call("tess_fromP42Wkt", x), NA_character_, info = deparse(x))

unlink(data, recursive = TRUE)
