#pragma once
// What a turning-hand or sweep effect draws for one frame: nothing, one whole
// picture, or the outgoing picture with swept areas of the incoming one.
#include "sweep_area.h"
#include "transitions/trans_render.h"

namespace transitions {

enum class SweepPlan { Untouched, ShowTo, ShowFrom, Sweep };

using PlanFn = SweepPlan (*)(int W, int H, const TransSettings& s, double p, SweepAreas& areas);

SweepPlan PlanClock(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanBlade(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanDoubleSweep(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanSwishEdge(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanWindshieldI(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanWindshieldII(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanSweepWhirler(int W, int H, const TransSettings& s, double p, SweepAreas& areas);
SweepPlan PlanWheel(int W, int H, const TransSettings& s, double p, SweepAreas& areas);

// Carries out a plan on the frame.
void DrawPlan(const Frame& f, SweepPlan plan, const SweepAreas& areas);

}  // namespace transitions
