# The package's classes. Each object carries its native handle, an external
# pointer the library stores and reads under the name .ptr (NULL once the
# object's native parts have been released).
setClass("tesslink_object", representation("VIRTUAL", .ptr = "ANY"), prototype(.ptr = NULL))

setClass("dataset", contains = "tesslink_object")
# methods seals its own class "table" (base's tables), so this one carries the
# package's name.
setClass("tesslink_table", contains = "tesslink_object")
setClass("feature_class", contains = "tesslink_object")
setClass("container", contains = "tesslink_object")
setClass("raster_dataset", contains = "tesslink_object")
setClass("raster_mosaic_dataset", contains = "tesslink_object")
setClass("raster", contains = "tesslink_object")
