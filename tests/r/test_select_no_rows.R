# table.select of a dataset that holds no rows (a GeoPackage, a geodatabase,
# a folder, a feature dataset, a raster) says what the dataset is.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
folder <- tempfile("no-rows")
dir.create(folder)
make <- function(kind, name) {
  path <- file.path(folder, name)
  stopifnot(system2(fixtures, c(kind, shQuote(path))) == 0)
  path
}
opened <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  .Call("dataset.open", object, path)
  object
}

gdb <- make("gdb", "store.gdb")
.Call("tess_write", file.path(gdb, "network", "roads"),
      list(simplify = FALSE, shape_info = list(type = "Point"), data = NULL, coords = cbind(1, 2), overwrite = FALSE))
cases <- list(
  list(make("gpkg", "store.gpkg"), "'store.gpkg' is a Container"),
  list(gdb, "'store.gdb' is a Container"),
  list(folder, paste0("'", basename(folder), "' is a Container")),
  list(file.path(gdb, "network"), "'network' is a FeatureDataset"),
  list(make("tif", "dem.tif"), "'dem.tif' is a RasterDataset"))
for (c in cases)
  expect_error(.Call("table.select", opened(c[[1]]), "id", list()),
               paste0(c[[2]], ", not a table or feature class"), fixed = TRUE, info = c[[1]])

unlink(folder, recursive = TRUE)
