// The host's object model as its clients see it: the class identifiers to
// create objects with and the interfaces those objects answer.
//
// Each interface is an abstract struct in namespace stelmar, named after its
// role, deriving from IUnknown directly and naming its identifier:
//   struct query_filter : IUnknown {
//       WINC_IID("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
//       virtual HRESULT put_where_clause(BSTR where) = 0;
//       virtual HRESULT get_where_clause(BSTR* where) = 0;
//   };
// Every method returns an HRESULT and passes BSTR, VARIANT and SAFEARRAY.
// Callers read into defaults and often ignore the HRESULT of a plain read,
// so a failing getter leaves its out-argument untouched.
#pragma once

#include "winc/safearray.h"
#include "winc/text.h"
#include "winc/unknown.h"
#include "winc/variant.h"

#include "stelmar/class_ids.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/colormap_access.h"
#include "stelmar/dataset.h"
#include "stelmar/envelope.h"
#include "stelmar/feature_class.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/fields.h"
#include "stelmar/geometry.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/gp_environment.h"
#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"
#include "stelmar/json.h"
#include "stelmar/map_layers.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/names.h"
#include "stelmar/property_set.h"
#include "stelmar/query.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/table.h"
#include "stelmar/row_count.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_edit.h"
#include "stelmar/workspace_factory.h"
#include "stelmar/feature_workspace.h"
#include "stelmar/fields_edit.h"
#include "stelmar/field_checker.h"
#include "stelmar/uid.h"
#include "stelmar/insert_cursor.h"
#include "stelmar/row_buffer.h"
#include "stelmar/portal.h"
#include "stelmar/dorrin_layers.h"
#include "stelmar/runtime_binding.h"
