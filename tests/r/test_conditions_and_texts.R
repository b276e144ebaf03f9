# Against the stand-in host: a warning that a handler catches, or that
# options(warn = 2) makes an error, leaves the store whole and free; texts the
# library cannot read (NA, a string marked "bytes", bytes that are not UTF-8)
# are refused naming their argument, or the column and row of a value; a name
# converts only as the spatial reference of exactly that name.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

folder <- tempfile("texts")
dir.create(folder)

source("helpers.R")
write <- write_frame
exists_at <- function(path) isTRUE(tryCatch(opened(path) != 0, error = function(e) FALSE))
invalid <- rawToChar(as.raw(c(0xff, 0xfe)))
as_bytes <- function(x) { Encoding(x) <- "bytes"; x }

# ---- warnings
# An exiting handler gets the warning once every row is written and the
# writer closed: the rows read back, and the store takes the next write.
warned <- file.path(folder, "warned.gpkg", "t")
message <- tryCatch(write(warned, data.frame(n = 1:3, z = as.raw(1:3))),
                    warning = function(w) conditionMessage(w))
expect_identical(message, "unsupported data.field column type")
expect_identical(select(warned, "n")$n, 1:3)
expect_null(write(file.path(folder, "warned.gpkg", "u"), data.frame(m = 4:5)))
expect_true(.Call("tess_delete", warned))

# Where warnings are errors the call ends at the warning, and nothing is left
# half made.
old <- options(warn = 2)
strict <- file.path(folder, "strict.gpkg", "t")
expect_error(write(strict, data.frame(n = 1:3, z = as.raw(1:3))),
             "(converted from warning) unsupported data.field column type", fixed = TRUE)
options(old)
expect_false(exists_at(strict))
expect_null(write(strict, data.frame(n = 1:3)))
expect_identical(select(strict, "n")$n, 1:3)

# ---- texts in values: the write ends at the row, the rows before it stay
for (column in list(c("a", "b", invalid, "d"), as_bytes(c("a", "b", "\u00e9", "d")))) {
  target <- file.path(folder, "rows.gpkg", "t")
  reason <- if (Encoding(column[3]) == "bytes") "a string marked \"bytes\" where a text is required" else
    "a text that is not valid UTF-8"
  expect_error(write(target, data.frame(n = 1:4, label = column, stringsAsFactors = FALSE), overwrite = TRUE),
               paste0(reason, ", column 'label', row 3"), fixed = TRUE)
  back <- select(target, c("n", "label"))
  expect_identical(back$n, 1:2)
  expect_identical(back$label, c("a", "b"))
}

# ---- texts in arguments: refused before anything is made
before <- list.files(folder, recursive = TRUE, all.files = TRUE)
# paste0, as R's file.path refuses such texts itself.
expect_error(write(paste0(folder, "/b", invalid, ".gpkg/t"), data.frame(a = 1)),
             "a text that is not valid UTF-8, argument: path", fixed = TRUE)
expect_error(write(as_bytes(paste0(folder, "/\u00e9.gpkg/t")), data.frame(a = 1)),
             "a string marked \"bytes\" where a text is required, argument: path", fixed = TRUE)
expect_error(write(file.path(folder, "names.gpkg", "t"), structure(list(1, 2), names = c("a", invalid))),
             "a text that is not valid UTF-8, argument: data, names, element 2", fixed = TRUE)
expect_error(.Call("tess_delete", NA_character_), "NA where a text is required, argument: path", fixed = TRUE)
expect_identical(list.files(folder, recursive = TRUE, all.files = TRUE), before)

strict_object <- opened(strict)
expect_error(.Call("table.select", strict_object, c("n", NA), list()),
             "NA where a text is required, argument: fields, element 2", fixed = TRUE)
expect_error(.Call("table.select", strict_object, "n", list(where_clause = NA_character_)),
             "NA where a text is required, argument: where_clause", fixed = TRUE)
unopened <- new("dataset")
.Call("dataset.create", unopened)
expect_error(.Call("dataset.open", unopened, NA_character_),
             "NA where a text is required, argument: path", fixed = TRUE)

# ---- spatial-reference names
expect_error(.Call("tess_fromP42Wkt", NA_character_), "NA where a text is required, argument: x", fixed = TRUE)
expect_error(.Call("tess_fromWkt2P4", NA_character_), "NA where a text is required, argument: x", fixed = TRUE)
for (name in c("WGS", "nad", "NA", "wgs 84"))
  expect_identical(.Call("tess_fromP42Wkt", name), NA_character_, info = name)
expect_true(grepl("WGS", .Call("tess_fromP42Wkt", "WGS 84")))

unlink(folder, recursive = TRUE)
