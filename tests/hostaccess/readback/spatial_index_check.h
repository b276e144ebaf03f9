// tess-readback index STORE LAYER MINX MINY MAXX MAXY: a GeoPackage layer's
// spatial index as plain GDAL and SQLite see it, for the writing tests:
//   index <1 when GDAL reports one, else 0>
//   rtreecheck <SQLite's verdict>
//   integrity <PRAGMA integrity_check's verdict>
//   entries <R-tree rows> differing <rows unlike a fresh R-tree of the table's boxes>
//   filter <fids GDAL's spatial filter on the rectangle returns, ascending>
//   inside <fids whose geometry's envelope meets the rectangle, ascending>
#pragma once

int check_spatial_index(const char* store, const char* layer, double min_x, double min_y, double max_x,
                        double max_y);
