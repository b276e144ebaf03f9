# dataset.open, dataset.type and container.children on generated stores: a
# GeoPackage, a file geodatabase with a feature dataset, their feature
# classes and tables, and paths that do not open.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("datasets")
dir.create(data)
make <- function(kind, name, ...) {
  path <- file.path(data, name)
  stopifnot(system2(fixtures, c(kind, shQuote(path), ...)) == 0)
  path
}
gpkg <- make("gpkg", "sample.gpkg", 4)
catalog <- make("catalog-gdb", "catalog.gdb", 3)

opened <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  expect_true(.Call("dataset.open", object, path), info = path)
  object
}

# Containers, feature classes and tables name their type.
expect_identical(.Call("dataset.type", opened(gpkg)), "Container")
expect_identical(.Call("dataset.type", opened(catalog)), "Container")
expect_identical(.Call("dataset.type", opened(file.path(catalog, "network"))), "FeatureDataset")
expect_identical(.Call("dataset.type", opened(file.path(catalog, "network", "roads"))), "FeatureClass")
expect_identical(.Call("dataset.type", opened(file.path(catalog, "owners"))), "Table")
expect_identical(.Call("dataset.type", opened(file.path(gpkg, "points"))), "FeatureClass")
expect_identical(.Call("dataset.type", opened(file.path(gpkg, "plain"))), "Table")

# Children grouped by type; the order inside a group is the host's.
sorted <- function(groups) lapply(groups[order(names(groups))], sort)
expect_identical(sorted(.Call("container.children", opened(catalog))),
                 list(FeatureClass = c("wells", "zones"), FeatureDataset = "network",
                      Table = c("owners", "visits")))
expect_identical(sorted(.Call("container.children", opened(file.path(catalog, "network")))),
                 list(FeatureClass = c("parcels", "roads")))
expect_identical(sorted(.Call("container.children", opened(gpkg))),
                 list(FeatureClass = "points", Table = "plain"))
expect_identical(.Call("container.children", opened(file.path(gpkg, "plain"))), list())

# A path that does not open: an error, and the object is left without a
# dataset even when it held one before.
ds <- opened(gpkg)
expect_error(.Call("dataset.open", ds, file.path(data, "missing.gdb")))
expect_null(.Call("dataset.type", ds))
expect_null(.Call("container.children", ds))
expect_error(.Call("dataset.open", ds, 42), "wrong path", fixed = TRUE)
expect_error(.Call("dataset.open", ds, character(0)), "wrong path", fixed = TRUE)

# Objects whose .ptr holds no dataset handle of ours answer NULL and call
# nothing: never opened, cleared, or a foreign pointer.
never <- new("dataset")
.Call("dataset.create", never)
expect_null(.Call("dataset.type", never))
foreign <- new("dataset")
foreign@.ptr <- getNativeSymbolInfo("dataset.open", "nimbrel_nuvex")$address
cleared <- new("dataset")
cleared@.ptr <- new("externalptr")
for (object in list(foreign, cleared, new("dataset"))) {
  expect_null(.Call("dataset.open", object, gpkg))
  expect_null(.Call("dataset.type", object))
  expect_null(.Call("container.children", object))
  expect_null(.Call("table.select", object, "count", list()))
}

# A raster handle is no dataset handle. raster.create leaves its handle in
# place even when the creation fails.
rs <- new("raster")
try(.Call("raster.create", rs, NULL, list()), silent = TRUE)
if (inherits(rs@.ptr, "externalptr")) {
  expect_null(.Call("dataset.open", rs, gpkg))
  expect_null(.Call("dataset.type", rs))
  expect_null(.Call("container.children", rs))
  expect_null(.Call("table.select", rs, "count", list()))
}

unlink(data, recursive = TRUE)
