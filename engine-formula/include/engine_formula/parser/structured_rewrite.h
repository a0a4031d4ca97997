// The rewrites that follow a table when it is renamed, when one of its
// columns is renamed and when columns are deleted. Each is a node rewrite
// (transform::NodeRewrite) for the engine's formula-rewriting service, or for
// transform::rewrite_nodes directly.
#pragma once

#include <string>
#include <vector>

#include "engine_formula/ast/table_def.h"
#include "engine_formula/parser/transform.h"

namespace engine_formula::structured {

// A Name equal to `old_name` (a bare table name) becomes `new_name`, and a
// structured reference naming the table gets the new table name. References
// without a table name are left alone.
transform::NodeRewrite rename_table_rewrite(std::string old_name, std::string new_name);

// In structured references to `table` (as it was before the change) that
// name columns, each column end equal to `old_name` becomes `new_name`.
transform::NodeRewrite rename_column_rewrite(TableDef table, std::string old_name,
                                             std::string new_name);

// Structured references to `table` (before the deletion) after the columns
// named `deleted` are gone: a deleted single column becomes "#REF!", a span
// shrinks to its surviving columns (keeping its direction), and a span left
// with none becomes "#REF!".
transform::NodeRewrite delete_columns_rewrite(TableDef table, std::vector<std::string> deleted);

}  // namespace engine_formula::structured
