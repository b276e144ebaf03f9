# The package loads its native library, which registers the 40 routines.
library(tesslink)

expect_true("nimbrel_nuvex" %in% names(getLoadedDLLs()))

routines <- getDLLRegisteredRoutines("nimbrel_nuvex")
expect_equal(length(routines$.C), 0L)
expect_equal(length(routines$.External), 0L)
expect_equal(length(routines$.Fortran), 0L)

expected <- c(
  tess_write = 2, tess_fromWkt2P4 = 1, tess_fromP42Wkt = 1, tess_error = 1,
  tess_warning = 1, tess_getEnv = 0, tess_initialize = 0, tess_progress_label = 1,
  tess_progress_pos = 1, object.release_internals = 1, tess_delete = 1, tess_portal = 4,
  dataset.create = 1, dataset.open = 2, dataset.type = 1, dataset.extent = 1,
  dataset.sr = 1, dataset.props = 1, dataset.metadata = 1, dataset.is_table = 1,
  dataset.is_feature_class = 1, table.create_from = 2, table.fields = 1, table.select = 3,
  feature_class.create_from = 2, feature_class.shape_info = 1, container.create_from = 2,
  container.children = 1, raster_dataset.create_from = 2,
  raster_mosaic_dataset.create_from = 2, raster.create = 3, raster.sr = 1,
  raster.rasterinfo = 1, raster.attribute_table = 1, raster.update = 2,
  raster.fill_pixelblock = 4, raster.begin = 2, raster.commit = 2,
  raster.write_pixelblock = 3, raster.save_as = 3)
calls <- routines$.Call
registered <- vapply(calls, function(r) r$numParameters, numeric(1))
expect_equal(names(calls), names(expected), info = "the routines in their order")
expect_equal(unname(registered), unname(expected), info = "argument counts")

# R checks the count before the library sees the call.
expect_error(.Call("dataset.open", 1), "Incorrect number of arguments \\(1\\), expecting 2")
expect_error(.Call("tess_initialize", 1), "expecting 0")

# The classes carry the native handle in .ptr, empty when made.
for (cl in c("dataset", "tesslink_table", "feature_class", "container",
             "raster_dataset", "raster_mosaic_dataset", "raster")) {
  expect_true(".ptr" %in% slotNames(cl), info = cl)
  expect_null(new(cl)@.ptr, info = cl)
}

if (nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) {
  status <- .Call("tess_initialize")
  expect_equal(names(status), c("version", "path"), info = paste(unlist(status), collapse = " "))
  expect_true(grepl("^[0-9]+(\\.[0-9]+){3}$", status$version))
}

if (nzchar(Sys.getenv("WINC_REGISTRY_DIR")) && is.null(status$error)) {
  # The raster routines answer NULL for an object without a native handle.
  r <- new("raster")
  expect_null(.Call("raster.sr", r))
  expect_null(.Call("raster.save_as", r, "/nowhere.tif", NULL))
  expect_null(.Call("raster.fill_pixelblock", r, 1, 2, 3))
}
