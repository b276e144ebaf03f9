# The million-row point layer the R benchmarks read, made with the build's
# fixture generator on first use and kept under BUILD/bench-data/<rows>/ (the
# C++ selection benchmark keeps its copy there too); the marker says it is
# complete. Sourced after bench_setup.R.
point_store <- function() {
  folder <- file.path(build, "bench-data", rows)
  store <- file.path(folder, "points.gpkg")
  marker <- paste0(store, ".complete")
  if (!file.exists(marker)) {
    dir.create(folder, recursive = TRUE, showWarnings = FALSE)
    unlink(store)
    cat(sprintf("making a GeoPackage of %d points at %s ...\n", rows, store))
    made <- system.time(status <- system2(file.path(build, "bin", "tess-fixtures"),
                                          c("point-rows-gpkg", shQuote(store), rows)))
    if (status != 0) stop("the fixture generator failed")
    writeLines(as.character(rows), marker)
    cat(sprintf("  made in %.1f s\n", made[["elapsed"]]))
  }
  store
}

# Every field of the layer but the object id, selected into R as columns.
tesslink_select_columns <- function(store, layer = "points") {
  object <- new("dataset")
  .Call("dataset.create", object)
  .Call("dataset.open", object, file.path(store, layer))
  types <- .Call("table.fields", object)
  fields <- names(types)[types != "OID"]
  columns <- .Call("table.select", object, fields, list(selected = FALSE))
  .Call("object.release_internals", object)
  columns
}
