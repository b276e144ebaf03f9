# The demo's Dorrin script tool: it selects from the open map's layer that
# its input names with `selected`, so the layer's definition query (and a
# selection, when the user made one) limits the rows with the where clause.
tool_exec <- function(params_in, params_out) {
  d <- new("dataset")
  .Call("dataset.create", d)
  if (!isTRUE(.Call("dataset.open", d, params_in$layer))) stop("cannot open ", params_in$layer)
  rows <- .Call("table.select", d, c("name", "count"), list(where_clause = params_in$where, selected = TRUE))
  cat("selected", length(rows$count), "rows where", params_in$where, "within the layer's definition\n")
  list(length(rows$count), paste(rows$name, collapse = ", "))
}
