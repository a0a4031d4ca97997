// Every payload type of the command list with the command type: for tests,
// benchmarks and tools that build commands of many families. Library files
// include only their own family's header.
#pragma once

#include "calc_core/command/cells.h"
#include "calc_core/command/command.h"
#include "calc_core/command/compound.h"
#include "calc_core/command/lines.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/annotations.h"
#include "calc_core/command/calculation.h"
#include "calc_core/command/charts.h"
#include "calc_core/command/data_tools.h"
#include "calc_core/command/names.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/outline.h"
#include "calc_core/command/pivots.h"
#include "calc_core/command/pending/pictures.h"
#include "calc_core/command/protection.h"
#include "calc_core/command/slicers.h"
#include "calc_core/command/pending/sparklines.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/rules.h"
#include "calc_core/command/sheets.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/structure.h"
#include "calc_core/command/tables.h"
