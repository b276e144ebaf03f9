# Ctrl-C during a routine, with a real signal: it is R's interrupt, served
# when the routine returns, caught by tryCatch(interrupt = ), and nothing stays
# pending for the next call. Three times, as the signal's moment varies.
library(tesslink)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
status <- .Call("tess_initialize")
if (!is.null(status$error)) exit_file(status$error)

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("interrupts")
dir.create(data)
store <- file.path(data, "sample.gpkg")
stopifnot(system2(fixtures, c("gpkg", shQuote(store), 5)) == 0)
points <- new("dataset")
.Call("dataset.create", points)
.Call("dataset.open", points, file.path(store, "points"))
never <- "count IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c WHERE x < 0)"

for (i in 1:3) {
  system(sprintf("(sleep 0.5; kill -INT %d) &", Sys.getpid()))
  outcome <- tryCatch(.Call("table.select", points, "name", list(where_clause = never)),
                      interrupt = function(e) "interrupted", error = function(e) conditionMessage(e))
  expect_identical(outcome, "interrupted", info = i)
  expect_identical(.Call("table.select", points, "name", list())$name, paste("row", 0:4), info = i)
}
unlink(data, recursive = TRUE)
