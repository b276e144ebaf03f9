# The demo's R part: what R code sees of the native half. It binds the
# stand-in host, opens the generated stores, lists and describes what they
# hold and selects rows in several forms, through the package's routines only.
#
#   Rscript scripts/demo.R CATALOG.gdb SAMPLE.gpkg OUTPUT_FOLDER [RASTER_FOLDER]
args <- commandArgs(trailingOnly = TRUE)
if (!length(args) %in% 3:4) stop("usage: Rscript demo.R CATALOG.gdb SAMPLE.gpkg OUTPUT_FOLDER [RASTER_FOLDER]")
catalog <- args[1]
sample <- args[2]
output <- args[3]
suppressPackageStartupMessages(library(tesslink))

say <- function(depth, ...) cat(strrep("  ", depth), ..., "\n", sep = "")
shortened <- function(text, n = 60) ifelse(nchar(text) > n, paste0(substr(text, 1, n), "..."), text)
named_values <- function(x)
  paste(names(x), vapply(x, function(v) shortened(format(v, scientific = FALSE)), ""), sep = " ", collapse = ", ")

open_dataset <- function(path) {
  object <- new("dataset")
  .Call("dataset.create", object)
  ok <- tryCatch(.Call("dataset.open", object, path), error = function(e) conditionMessage(e))
  if (!isTRUE(ok)) stop("cannot open ", path, ": ", ok)
  object
}

# ---- binding
status <- .Call("tess_initialize")
if (!is.null(status$error)) stop("the host did not bind: ", status$error)
say(0, "host bound: version ", status$version, ", installed in ", status$path)

# ---- spatial references as text
say(0, "spatial references:")
say(1, "WKID 4326  -> ", .Call("tess_fromWkt2P4", 4326L))
say(1, "WKID 32611 -> ", .Call("tess_fromWkt2P4", 32611L))
say(1, "back to WKT -> ", shortened(.Call("tess_fromP42Wkt", .Call("tess_fromWkt2P4", 32611L))))

# ---- what the stores hold
describe <- function(path, name, depth) {
  object <- open_dataset(path)
  type <- .Call("dataset.type", object)
  say(depth, name, " (", type, ")")
  fields <- .Call("table.fields", object)
  if (!is.null(fields)) say(depth + 1, "fields    ", paste(names(fields), fields, sep = ":", collapse = ", "))
  shape <- .Call("feature_class.shape_info", object)
  if (!is.null(shape)) say(depth + 1, "shape     ", shape$type, if (isTRUE(shape$hasZ)) " Z", if (isTRUE(shape$hasM)) " M")
  extent <- .Call("dataset.extent", object)
  if (!is.null(extent)) say(depth + 1, "extent    ", named_values(as.list(extent)))
  sr <- .Call("dataset.sr", object)
  if (!is.null(sr)) say(depth + 1, "sr        ", named_values(sr))
  children <- .Call("container.children", object)
  for (group in names(children))
    for (child in children[[group]]) describe(file.path(path, child), child, depth + 1)
}
say(0, "datasets:")
describe(catalog, basename(catalog), 1)
describe(sample, basename(sample), 1)
if (length(args) == 4) describe(args[4], basename(args[4]), 1)

# ---- raster descriptions: a raster file, a geodatabase raster and a mosaic
# dataset (made by the host application's mosaic command), then the
# geodatabase's children by kind
show_props <- function(x, depth) {
  for (key in names(x)) {
    v <- x[[key]]
    if (is.list(v)) {
      say(depth, key, ":")
      show_props(v, depth + 1)
    } else {
      text <- if (is.character(v)) paste(v, collapse = " | ") else paste(format(v, scientific = FALSE), collapse = " ")
      say(depth, key, " ", shortened(text, 80))
    }
  }
}
if (length(args) == 4) {
  store <- file.path(args[4], "store.gdb")
  say(0, "raster descriptions (dataset.props):")
  for (path in c(file.path(args[4], "float.tif"), file.path(store, "elevation"), file.path(store, "tiles"))) {
    say(1, basename(path), " (", .Call("dataset.type", open_dataset(path)), ")")
    show_props(.Call("dataset.props", open_dataset(path)), 2)
  }
  say(0, "children of store.gdb:")
  children <- .Call("container.children", open_dataset(store))
  for (group in names(children)) say(1, group, ": ", paste(children[[group]], collapse = ", "))
}

# ---- selections
row_text <- function(v) {
  if (is.null(v)) return("NULL")
  if (is.raw(v)) return(paste0(length(v), " bytes ", paste(head(v, 5), collapse = " "), " ..."))
  shortened(paste(format(v), collapse = " "))
}
# A geometry in coordinates or shape buffers is a named list of parts (x, y
# or shape_buffer); WKB and JSON are lists with one element per row.
first_rows <- function(column, n = 3) {
  if (is.list(column) && !is.null(names(column)))
    return(paste0("(", paste(names(column), vapply(column, first_rows, "", n = n), sep = ": ", collapse = "; "), ")"))
  if (is.list(column)) return(paste(vapply(head(column, n), row_text, ""), collapse = " | "))
  paste(format(head(column, n)), collapse = ", ")
}
show_selection <- function(title, columns) {
  say(1, title, ": ", length(columns[[1]]), " rows")
  for (name in names(columns)) {
    say(2, name, " [", paste(class(columns[[name]]), collapse = "/"), "] ", first_rows(columns[[name]]))
    wkid <- attr(columns[[name]], "WKID")
    if (!is.null(wkid)) say(3, "in WKID ", wkid, ": ", shortened(attr(columns[[name]], "WKT")))
  }
}
say(0, "selections:")
points <- open_dataset(file.path(sample, "points"))
fields <- c("name", "value", "count", "day", "geom")
show_selection("points, coordinates", .Call("table.select", points, fields, list()))
show_selection("points, WKB", .Call("table.select", points, c("count", "geom"), list(asWKB = TRUE)))
show_selection("points where count > 2", .Call("table.select", points, c("count", "name"), list(where_clause = "count > 2")))
show_selection("points in UTM zone 11 (WKID 32611)", .Call("table.select", points, c("count", "geom"), list(sr = 32611L)))
parcels <- open_dataset(file.path(catalog, "network", "parcels"))
show_selection("parcels, shape buffers", .Call("table.select", parcels, c("name", "Shape"), list()))
show_selection("parcels, WKB", .Call("table.select", parcels, c("name", "Shape"), list(asWKB = TRUE)))
show_selection("parcels, JSON", .Call("table.select", parcels, "Shape", list(asJson = TRUE)))

# ---- writing data frames, read back
say(0, "writing:")
write_frame <- function(path, data, coords, shape_info)
  .Call("tess_write", path, list(simplify = FALSE, shape_info = shape_info, data = data, coords = coords,
                                 overwrite = FALSE))
stations <- data.frame(
  id = 1:4,
  name = c("Aarau", "Z\u00fcrich", NA, "Bern"),
  level = c(412.5, 408.25, NA, 540),
  measured = as.POSIXct(c("2024-05-01 08:00:00", "2024-05-01 08:15:30", NA, "1969-07-20 20:17:40"), tz = "UTC"),
  stringsAsFactors = FALSE)
coords <- cbind(c(8.05, 8.54, 7.59, 7.45), c(47.39, 47.37, 47.56, 46.95), c(380, 410, 260, 540))
targets <- c(file.path(output, "written.gdb", "network", "stations"), file.path(output, "written.gpkg", "stations"))
for (target in targets) {
  write_frame(target, stations, coords, list(type = "Point", hasZ = TRUE, WKID = 4326L))
  say(1, "wrote ", nrow(stations), " rows to ", target, " (", .Call("dataset.type", open_dataset(target)), ")")
  show_selection("read back", .Call("table.select", open_dataset(target), c(names(stations), "Shape"), list()))
}

# The host's geoprocessing environment: one line per setting.
say(0, "geoprocessing environment")
setting_text <- function(v) {
  if (is.null(v)) return("NULL")
  if (is.list(v)) return(paste0("list(", paste(vapply(v, setting_text, ""), collapse = ", "), ")"))
  if (!is.null(names(v))) return(named_values(v))
  shortened(paste(format(v, scientific = FALSE), collapse = " "))
}
environment <- .Call("tess_getEnv")
for (name in names(environment))
  say(1, name, " (", class(environment[[name]])[1], "): ", setting_text(environment[[name]]))

# ---- rasters: read a window, create, commit, save under other formats
if (length(args) == 4) {
  say(0, "rasters:")
  rasters <- args[4]
  raster_from <- function(source, ...) {
    r <- new("raster")
    .Call("raster.create", r, source, list(...))
    r
  }
  show_info <- function(depth, info) {
    for (name in setdiff(names(info), "bands"))
      say(depth, name, ": ", if (is.list(info[[name]])) named_values(info[[name]]) else setting_text(info[[name]]))
    for (band in names(info$bands)) say(depth, "band ", band, ": ", named_values(info$bands[[band]]))
  }
  # A window is c(row, column, rows, columns); px is filled in place, band
  # after band, each band row after row.
  window_of <- function(r, window, band = 1L) {
    px <- numeric(window[3] * window[4])
    .Call("raster.fill_pixelblock", r, px, window, band)
    matrix(px, nrow = window[3], byrow = TRUE)
  }
  show_window <- function(depth, cells)
    for (i in seq_len(nrow(cells))) say(depth, paste(formatC(cells[i, ], width = 7, format = "g"), collapse = " "))

  float <- raster_from(open_dataset(file.path(rasters, "float.tif")), bands = 1L)
  say(1, "float.tif: rasterinfo")
  show_info(2, .Call("raster.rasterinfo", float))
  say(1, "float.tif: the 5 x 5 window at row 10, column 20")
  show_window(2, window_of(float, c(10L, 20L, 5L, 5L)))

  # A surface computed in R, with NA holes that the raster stores as NoData.
  rows <- 60L
  columns <- 80L
  surface <- outer(seq_len(rows), seq_len(columns), function(i, j) sin(i / 9) * cos(j / 13) * 100)
  surface[abs(surface) < 3] <- NA
  values <- as.vector(t(surface))
  made <- list()
  for (target in c(file.path(output, "rasters.gdb", "surface"), file.path(output, "surface.tif"))) {
    r <- raster_from(NULL, sr = 32611L, pixel_type = 9L, dim = c(rows, columns), cellsize_y = 30, cellsize_x = 30,
                     origin_y = 4100000, origin_x = 500000, path = target, nodata_value = -9999)
    .Call("raster.write_pixelblock", r, values, c(0L, 0L, rows, columns))
    .Call("raster.commit", r, "build-stats")
    .Call("raster.commit", r, "build-pyramid")
    committed <- new("raster_dataset")
    .Call("raster_dataset.create_from", committed, r)
    say(1, "created ", target, " (", sum(is.na(values)), " NA cells); dataset.props:")
    show_info(2, .Call("dataset.props", committed))
    made[[target]] <- committed
  }
  back <- window_of(raster_from(made[[2]], bands = 1L), c(0L, 17L, 3L, 6L))
  say(1, "surface.tif read back, rows 0-2, columns 17-22 (NoData -9999 where R had NA):")
  show_window(2, back)

  # A byte raster of classes with a colour map, saved under other formats.
  classes <- raster_from(NULL, sr = 32611L, pixel_type = 3L, dim = c(4L, 6L), cellsize_y = 100, cellsize_x = 100,
                         origin_y = 4100000, origin_x = 500000, path = file.path(output, "classes.tif"),
                         colormap = as.raw(c(0, 0, 255, 34, 139, 34, 210, 180, 140)))
  .Call("raster.write_pixelblock", classes, rep(c(0L, 1L, 2L), 8), c(0L, 0L, 4L, 6L))
  .Call("raster.commit", classes, "build-stats")
  for (copy in c(file.path(output, "classes.img"), file.path(output, "rasters.gdb", "classes"))) {
    .Call("raster.save_as", classes, copy, FALSE)
    saved <- raster_from(open_dataset(copy), bands = 1L)
    info <- .Call("raster.rasterinfo", saved)
    say(1, "saved ", copy, ": ", info$nrow, " x ", info$ncol, ", pixel type ", info$pixel_type, ", format ",
        .Call("dataset.props", open_dataset(copy))$format)
  }
  with_colours <- new("raster_dataset")
  .Call("raster_dataset.create_from", with_colours, classes)
  say(2, "colour map: ", paste(head(.Call("dataset.props", with_colours)$bands[[1]]$colormap, 3), collapse = " "))

  table <- .Call("raster.attribute_table", raster_from(open_dataset(file.path(rasters, "classes.img")), bands = 1L))
  say(1, "classes.img: attribute table")
  for (name in names(table)) say(2, name, ": ", paste(format(table[[name]]), collapse = ", "))
}

# ---- a mosaic as a raster: the store's mosaic of three overlapping tiles
# (made above by the host's command with the operator Max), read across the
# seams, then with the tiles taken in ItemOrder from 1, the first one wins
if (length(args) == 4) {
  tiles <- raster_from(open_dataset(file.path(rasters, "store.gdb", "tiles")), bands = 1L)
  rule_text <- function(r) named_values(.Call("raster.rasterinfo", r)$mosaic)
  # Rows 6-9, columns 4-9: tile1 (30) and tile2 (10) meet in column 4, all
  # three in columns 5-6 of row 6, tile2 and tile3 (20) in columns 5-8 below.
  seam <- c(6L, 4L, 4L, 6L)
  say(1, "store.gdb/tiles as a raster, rows 6-9, columns 4-9; rule ", rule_text(tiles))
  show_window(2, window_of(tiles, seam))
  rule <- list(method = "ByAttribute", operator = "First", OrderField = "ItemOrder", OrderValue = 1, Ascending = TRUE)
  .Call("raster.update", tiles, list(mosaic = rule))
  say(1, "the same window after raster.update(mosaic = ...); rule ", rule_text(tiles))
  show_window(2, window_of(tiles, seam))
  mosaic_copy <- file.path(output, "tiles.tif")
  .Call("raster.save_as", tiles, mosaic_copy, FALSE)
  say(1, "saved as ", mosaic_copy, " (", .Call("dataset.props", open_dataset(mosaic_copy))$format, "), read back:")
  show_window(2, window_of(raster_from(open_dataset(mosaic_copy), bands = 1L), seam))
}
