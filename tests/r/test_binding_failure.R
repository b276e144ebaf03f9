# A host that cannot be bound: tess_initialize returns the reason instead of
# raising an error, and the guarded routines keep failing.
empty_registry <- tempfile("registry")
dir.create(empty_registry)
Sys.setenv(WINC_REGISTRY_DIR = empty_registry)
library(tesslink)

status <- .Call("tess_initialize")
expect_equal(names(status), "error")
expect_true(is.character(status$error) && length(status$error) == 1L)
expect_false(startsWith(status$error, "-"), info = status$error)
expect_true(nzchar(status$error))

bind_error <- "Could not bind to a valid Tessellon installation"
expect_error(.Call("dataset.create", new("dataset")), bind_error, fixed = TRUE)
expect_error(.Call("dataset.open", new("dataset"), "/nowhere.gdb"), bind_error, fixed = TRUE)

# Asking again gives the same answer and still binds nothing.
expect_identical(.Call("tess_initialize"), status)
expect_error(.Call("dataset.is_table", new("dataset")), bind_error, fixed = TRUE)
