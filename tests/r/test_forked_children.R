# Guarded calls in the children that parallel's mclapply forks from R's
# thread, the host thread of standalone R: with the parent's objects and with
# objects the children open, over tables of two stores and a raster, and in
# a grandchild. Every child answers what the parent answers.
# The forking runs in an R of its own under `timeout`, so that a child that
# waits for a host thread fails this file instead of holding the test run.
library(tinytest)
if (!nzchar(Sys.getenv("WINC_REGISTRY_DIR"))) exit_file("no stand-in host registry")
if (.Platform$OS.type != "unix" || !nzchar(Sys.which("timeout"))) exit_file("no fork or no timeout")

fixtures <- file.path(dirname(Sys.getenv("WINC_REGISTRY_DIR")), "bin", "tess-fixtures")
data <- tempfile("forked")
dir.create(data)
make <- function(kind, name, ...) {
  path <- file.path(data, name)
  stopifnot(system2(fixtures, c(kind, shQuote(path), ...)) == 0)
  path
}
gpkg <- make("gpkg", "sample.gpkg", 5)
gdb <- make("gdb", "sample.gdb", 7)
set <- make("raster-set", "set")

# Run in the forking R: list(case = list(parent = value, children = values)).
forking <- function(gpkg, gdb, set) {
  library(tesslink)
  status <- .Call("tess_initialize")
  if (!is.null(status$error)) stop(status$error)
  opened <- function(path) {
    object <- new("dataset")
    .Call("dataset.create", object)
    .Call("dataset.open", object, path)
    object
  }
  select <- function(object) .Call("table.select", object, c("name", "value", "count"), list())
  raster_of <- function(object) {
    r <- new("raster")
    .Call("raster.create", r, object, list(bands = c(3L, 1L)))
    r
  }
  cells <- function(r) .Call("raster.fill_pixelblock", r, integer(60), c(0L, 0L, 5L, 6L), 1:2)
  # Children's errors come back as their text, which no parent value equals.
  in_children <- function(f) parallel::mclapply(1:4, function(i) tryCatch(f(), error = conditionMessage),
                                                mc.cores = 2)
  # Each case in a frame of its own: the parent's value, and what a child runs.
  table_cases <- function(store) {
    path <- file.path(store, "points")
    points <- opened(path)
    parent <- select(points)
    stats::setNames(list(list(parent = parent, run = function() select(points)),
                         list(parent = parent, run = function() select(opened(path)))),
                    paste(basename(store), c("parent's object", "children's own")))
  }
  raster_cases <- function(path) {
    multi <- raster_of(opened(path))
    parent <- cells(multi)
    list("raster, parent's object" = list(parent = parent, run = function() cells(multi)),
         "raster, children's own" = list(parent = parent, run = function() cells(raster_of(opened(path)))))
  }
  # A child forked by a child keeps the host thread too.
  grandchild_case <- function(path) {
    points <- opened(path)
    list(grandchildren = list(parent = rep(list(select(points)), 2),
                              run = function() parallel::mclapply(1:2, function(i) select(points), mc.cores = 2)))
  }
  cases <- c(table_cases(gpkg), table_cases(gdb), raster_cases(file.path(set, "multi.tif")),
             grandchild_case(file.path(gpkg, "points")))
  lapply(cases, function(case) list(parent = case$parent, children = in_children(case$run)))
}

results <- file.path(data, "results.rds")
environment(forking) <- globalenv()
saveRDS(forking, file.path(data, "forking.rds"))
script <- file.path(data, "fork.R")
writeLines(sprintf('saveRDS(readRDS("%s")("%s", "%s", "%s"), "%s")', file.path(data, "forking.rds"),
                   gpkg, gdb, set, results), script)
status <- system2("timeout", c("120", file.path(R.home("bin"), "Rscript"), shQuote(script)))
expect_identical(status, 0L, info = "the forking R ended by itself")

if (file.exists(results)) {
  cases <- readRDS(results)
  expect_identical(length(cases), 7L)
  # The stores differ in their rows, so that no case reads another's.
  expect_identical(cases[["sample.gpkg parent's object"]]$parent$name, paste("row", 0:4))
  expect_identical(cases[["sample.gdb children's own"]]$parent$count, 0:6)
  expect_identical(cases[["raster, parent's object"]]$parent[31:33], c(-9999L, 101L, 102L))
  for (name in names(cases))
    expect_identical(cases[[name]]$children, rep(list(cases[[name]]$parent), 4), info = name)
}

unlink(data, recursive = TRUE)
