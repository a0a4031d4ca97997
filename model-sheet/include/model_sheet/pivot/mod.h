// The pivot model in one include: cache items and keys, caches and their
// groupings, field filters and table definitions.
#pragma once

#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/compute/cell_role.h"
#include "model_sheet/pivot/filter.h"
#include "model_sheet/pivot/group.h"
#include "model_sheet/pivot/item.h"
#include "model_sheet/pivot/table.h"
