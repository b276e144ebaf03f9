# Binding the stand-in host from R: the guard before tess_initialize, the
# status list, and a second call that changes nothing.
library(tesslink)

bind_error <- "Could not bind to a valid Tessellon installation"
ds <- new("dataset")

# Before the binding every guarded routine fails, whatever its arguments.
expect_error(.Call("dataset.create", ds), bind_error, fixed = TRUE)
expect_error(.Call("dataset.is_table", ds), bind_error, fixed = TRUE)
expect_error(.Call("object.release_internals", ds), bind_error, fixed = TRUE)
expect_null(ds@.ptr)

# The direct routines do nothing in standalone R, bound or not.
expect_null(.Call("tess_error", "text"))
expect_null(.Call("tess_warning", c("a", "b")))
expect_null(.Call("tess_progress_pos", 3))
expect_null(.Call("tess_progress_label", "step"))

if (nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) {
  first <- .Call("tess_initialize")
  expect_equal(names(first), c("version", "path"))
  expect_true(grepl("^[0-9]+(\\.[0-9]+){3}$", first$version))
  expect_true(dir.exists(first$path), info = first$path)
  expect_identical(.Call("tess_initialize"), first)

  # Now the guarded routines run on this thread.
  expect_true(inherits(.Call("dataset.create", ds), "externalptr"))
  expect_null(.Call("dataset.is_table", ds), info = "created, never opened")
  expect_null(.Call("tess_error", "text"))
}
