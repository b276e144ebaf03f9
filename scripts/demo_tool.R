# The demo's script tool, run by the host application: it reads the open
# map's layer that its input names, reports progress, and hands back a count
# and a summary as its outputs.
tool_exec <- function(params_in, params_out) {
  layer <- params_in$layer
  .Call("tess_progress_label", paste("reading", layer))
  .Call("tess_progress_pos", 25L)
  d <- new("dataset")
  .Call("dataset.create", d)
  if (!isTRUE(.Call("dataset.open", d, layer))) stop("cannot open ", layer)
  rows <- .Call("table.select", d, c("name", "value"), list())
  .Call("tess_progress_pos", 75L)
  cat("read", length(rows$value), "rows of", layer, "(", .Call("dataset.type", d), ")\n")
  if (length(rows$value) < 100) warning("only ", length(rows$value), " rows: the mean is a rough one")
  .Call("tess_progress_pos", 100L)
  list(length(rows$value), paste0("mean value ", format(mean(rows$value, na.rm = TRUE) * params_in$scale)))
}
