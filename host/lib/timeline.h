// The timeline model behind the bundled host's "MediaCore Video Segment Suite": segments, each
// with a root node, and the node graph below them (compositors, transitions, clips), with the
// flags and properties the plug-ins read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

struct TimelineNode {
  std::string type;  // e.g. "RenderableNodeCompositorImpl"
  int32_t flags = 0;
  // Node ids of the inputs; 0 is an input the host cannot hand out (AcquireInputNodeID fails).
  std::vector<int32_t> inputs;
  std::map<std::string, std::string> properties;
};

struct TimelineModel {
  std::map<int32_t, TimelineNode> nodes;  // by node id, from 1
  std::vector<int32_t> segments;          // root node of each segment, in time order
};

// The process's timeline (one host application per process). Empty at start: no segments.
TimelineModel& Timeline();
void ResetTimeline();

// Adds a node and returns its id.
int32_t AddTimelineNode(TimelineNode node);

// A segment whose compositor holds a transition node of the effect instance `instanceId` with
// two clip inputs; `inputA` / `inputB`: the clip node's flags, or -1 for an input the timeline
// lacks. Returns the transition node's id.
int32_t AddTransitionSegment(int32_t instanceId, int32_t inputA = 0, int32_t inputB = 0);

// Node and segment-list ids acquired through the suite and not released.
int OutstandingTimelineIds();

}  // namespace host
