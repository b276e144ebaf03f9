# tess_write and tess_delete against the stand-in host, at paths a careless
# user gives: containers written over, relative and dotted paths, paths that
# name no table or feature class, the working folder, and data frames whose
# columns are not one value per row. Every refusal leaves what was there.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

folder <- normalizePath(tempfile("targets"), mustWork = FALSE)
dir.create(folder)
source("helpers.R")
write <- function(path, data = data.frame(id = 1:2), coords = NULL, shape_info = NULL, overwrite = FALSE)
  write_frame(path, data, coords, shape_info, overwrite = overwrite)
ids <- function(path) .Call("table.select", opened(path), "id", list())$id
points <- list(type = "Point")
xy <- cbind(c(1, 2), c(3, 4))

# ---- overwrite keeps what is no table or feature class
gpkg <- file.path(folder, "store.gpkg")
expect_null(write(file.path(gpkg, "t")))
gdb <- file.path(folder, "store.gdb")
expect_null(write(file.path(gdb, "network", "roads"), coords = xy, shape_info = points))
plain <- file.path(folder, "plain")
dir.create(plain)
writeLines("keep me", file.path(plain, "notes.txt"))

refusals <- list(
  list(gpkg, "Container"), list(gdb, "Container"), list(plain, "Container"),
  list(file.path(gdb, "network"), "FeatureDataset"))
for (r in refusals) {
  expect_error(write(r[[1]], coords = xy, shape_info = points, overwrite = TRUE),
               paste0("'", r[[1]], "' is a ", r[[2]], ", not a table or feature class: nothing was deleted"),
               fixed = TRUE, info = r[[1]])
}
expect_identical(ids(file.path(gpkg, "t")), 1:2)
expect_identical(ids(file.path(gdb, "network", "roads")), 1:2)
expect_identical(readLines(file.path(plain, "notes.txt")), "keep me")
# A table cannot take the place of a feature class in a feature dataset.
expect_error(write(file.path(gdb, "network", "roads"), overwrite = TRUE),
             "lies in a feature dataset, which holds no tables: nothing was deleted", fixed = TRUE)
expect_identical(ids(file.path(gdb, "network", "roads")), 1:2)
# What it can put back is replaced.
expect_null(write(file.path(gdb, "network", "roads"), data.frame(id = 5L), cbind(9, 9), points, overwrite = TRUE))
expect_identical(ids(file.path(gdb, "network", "roads")), 5L)

# ---- paths are read by their own elements
work <- file.path(folder, "work")
dir.create(work)
old <- setwd(work)
expect_null(write("../relative.gpkg/t"))
setwd(old)
expect_true(file.exists(file.path(folder, "relative.gpkg")))
expect_identical(ids(file.path(folder, "relative.gpkg", "t")), 1:2)
expect_null(write(file.path(folder, "a.gpkg", "..", "b.gpkg", "t")))
expect_identical(ids(file.path(folder, "b.gpkg", "t")), 1:2)
expect_false(file.exists(file.path(folder, "a.gpkg")))

# ---- paths that name no table or feature class say so, and make nothing
before <- sort(list.files(folder, recursive = TRUE, all.files = TRUE, include.dirs = TRUE))
old <- setwd(folder)
expect_error(write("x"), paste0("'", file.path(folder, "x"), "' names no table or feature class container"),
             fixed = TRUE)
setwd(old)
expect_error(write(file.path(folder, "roads.shp"), coords = xy, shape_info = points),
             "names no table or feature class container", fixed = TRUE)
expect_error(write(file.path(gdb, "network", "plain_table")),
             "lies in a feature dataset, which holds feature classes, not tables", fixed = TRUE)
expect_error(write(paste0(file.path(folder, "new.gpkg"), "/")), "names no dataset: its last element is empty", fixed = TRUE)
expect_identical(sort(list.files(folder, recursive = TRUE, all.files = TRUE, include.dirs = TRUE)), before)

# ---- rows are the data frame's
frame <- data.frame(id = 1L)
frame$when <- as.POSIXlt("2024-01-02 03:04:05", tz = "UTC")
expect_warning(write(file.path(gpkg, "lt"), frame), "unsupported data.field column type")
expect_identical(ids(file.path(gpkg, "lt")), 1L)
frame <- data.frame(id = 1:3)
frame$m <- matrix(1:6, 3)
expect_error(write(file.path(gpkg, "matrix"), frame), "column 'm' has 6 values for 3 rows", fixed = TRUE)
expect_error(opened(file.path(gpkg, "matrix")))

# ---- tess_delete keeps the working folder and what holds it
old <- setwd(work)
for (path in c(".", "..", "./", work, folder))
  expect_error(.Call("tess_delete", path), "it is the working folder or holds it", fixed = TRUE, info = path)
setwd(old)
expect_true(dir.exists(work))
expect_true(.Call("tess_delete", work))
expect_false(dir.exists(work))

unlink(folder, recursive = TRUE)
