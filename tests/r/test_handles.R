# Native handles seen from R: made, shared between objects of the package's
# classes, released early, and finalized by R's collector without trouble.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

ds <- new("dataset")
handle <- .Call("dataset.create", ds)
expect_true(inherits(handle, "externalptr"))
expect_identical(ds@.ptr, handle)

# Every create_from routine gives the object a handle of its own.
for (cl in c("tesslink_table", "feature_class", "container", "raster_dataset",
             "raster_mosaic_dataset")) {
  routine <- paste0(sub("tesslink_", "", cl), ".create_from")
  obj <- new(cl)
  shared <- .Call(routine, obj, ds)
  expect_true(inherits(shared, "externalptr"), info = routine)
  expect_identical(obj@.ptr, shared, info = routine)
  expect_false(identical(shared, handle), info = routine)
  # A source without a handle gives NULL and leaves the object as it was.
  expect_null(.Call(routine, obj, new("dataset")), info = routine)
  expect_identical(obj@.ptr, shared, info = routine)
}

# Dataset methods on an object that was created but never opened answer NULL.
for (routine in c("dataset.extent", "dataset.sr", "dataset.props", "dataset.metadata",
                  "dataset.is_table", "dataset.is_feature_class", "table.fields",
                  "feature_class.shape_info")) {
  expect_null(.Call(routine, ds), info = routine)
}

# Release: the slot keeps NULL; a copy holding the same handle finds it gone.
copy <- new("dataset")
copy@.ptr <- ds@.ptr
expect_null(.Call("object.release_internals", ds))
expect_null(ds@.ptr)
expect_null(.Call("dataset.is_table", copy))
expect_null(.Call("object.release_internals", ds), info = "released twice")
expect_null(.Call("object.release_internals", list(1)), info = "nothing to release")
expect_identical(attributes(list(1)), NULL)

# Objects never released go with the collector.
for (i in 1:200) {
  source <- new("dataset")
  .Call("dataset.create", source)
  .Call("table.create_from", new("tesslink_table"), source)
}
invisible(gc())
expect_true(TRUE)
