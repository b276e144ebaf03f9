# What several test files share: the routines called as the package's R code
# calls them. Test files source it from their own folder.
write_frame <- function(path, data = NULL, coords = NULL, shape_info = NULL, simplify = FALSE, overwrite = FALSE)
  .Call("tess_write", path, list(simplify = simplify, shape_info = shape_info, data = data, coords = coords,
                                 overwrite = overwrite))
opened <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  .Call("dataset.open", object, path)
  object
}
raster_of <- function(source, ...) {
  r <- new("raster")
  .Call("raster.create", r, source, list(...))
  r
}
select <- function(path, fields, ...) .Call("table.select", opened(path), fields, list(...))
