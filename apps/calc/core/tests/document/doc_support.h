// Test support for the document tests that build commands: doc_basics.h and
// the payloads of every command kind.
#pragma once

#include "calc_core/command/all.h"
#include "doc_basics.h"
