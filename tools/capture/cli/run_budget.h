// The plan of one run from its options: the memory budget from --memory,
// LOGO_CAPTURE_MEMORY or the system, in that order, and the plan that fits
// it, decided once before anything is drawn. Used by main.
#pragma once

#include <string>

#include "cli/memory_budget.h"
#include "cli/options.h"
#include "cli/run_plan.h"

// The plan for options, with --verbose's lines about it said; false with one
// line (exit status 1) when the budget cannot be read or no plan fits it.
[[nodiscard]] bool planForOptions(const CaptureOptions &options, RunPlan &plan, std::string &error);

// The line --verbose prints about the plan: "plan for 3840x2160: 3 drawing
// processes, 8 encoding threads, 11 frames in flight; expected peak 1.43 GiB".
std::string describePlan(const PlanRequest &request, const RunPlan &plan);
