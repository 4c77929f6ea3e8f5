// "MediaCore Video Segment Suite" over the timeline model of timeline.h.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"
#include "host/lib/timeline.h"

namespace host {
namespace {

// Recursive because AddTransitionSegment holds it while calling AddTimelineNode, which locks it
// again.
std::recursive_mutex timelineLock;
// Segment-list ids and node ids handed out and not yet released, as OutstandingTimelineIds reads
// them.
int outstandingIds = 0;

// A segment's hash carries its root node's id in its first four bytes.
prPluginID HashOf(int32_t node) {
  // Value-initialised, so every byte after the id is zero. AcquireNodeID reads the id back from
  // these leading bytes, so node 7 round-trips to 7.
  prPluginID hash{};
  std::memcpy(hash.bytes, &node, sizeof node);
  return hash;
}

// Callers hold timelineLock. The pointer points into the node map and stays valid only while that
// map is left unchanged.
const TimelineNode* FindNode(int32_t id) {
  auto it = Timeline().nodes.find(id);
  return it == Timeline().nodes.end() ? nullptr : &it->second;
}

// The id is 1000 plus the timeline id; none of the other entries read it back.
prSuiteError AcquireVideoSegmentsID(PrTimelineID timeline, int32_t* segmentsId) {
  HOST_CALL("AcquireVideoSegmentsID");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  *segmentsId = 1000 + timeline;
  ++outstandingIds;
  return suiteError_NoError;
}

prSuiteError ReleaseVideoSegmentsID(int32_t) {
  HOST_CALL("ReleaseVideoSegmentsID");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  --outstandingIds;
  return suiteError_NoError;
}

// Counts every segment of the model, whatever segment-list id is passed.
prSuiteError GetSegmentCount(int32_t, int32_t* count) {
  HOST_CALL("GetSegmentCount");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  *count = int32_t(Timeline().segments.size());
  return suiteError_NoError;
}

// Segment i is given the span from i*1000 to i*1000+1000 with zero offset, so index 2 answers 2000
// and 3000.
prSuiteError GetSegmentInfo(int32_t, int32_t index, PrTime* start, PrTime* end, PrTime* offset,
                            prPluginID* hash) {
  HOST_CALL("GetSegmentInfo");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  const std::vector<int32_t>& segments = Timeline().segments;
  // An index out of range is refused before any output is written.
  if (index < 0 || index >= int32_t(segments.size())) return suiteError_InvalidParms;
  *start = PrTime(index) * 1000, *end = *start + 1000, *offset = 0;
  *hash = HashOf(segments[index]);
  return suiteError_NoError;
}

// Reverses HashOf by copying the id out of the hash's leading bytes. A hash that names no node
// yields 0 and suiteError_InvalidParms, and nothing is counted.
prSuiteError AcquireNodeID(int32_t, const prPluginID* hash, int32_t* node) {
  HOST_CALL("AcquireNodeID");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  std::memcpy(node, hash->bytes, sizeof *node);
  if (!FindNode(*node)) {
    *node = 0;
    return suiteError_InvalidParms;
  }
  ++outstandingIds;
  return suiteError_NoError;
}

// Only an id that names an existing node is counted down.
prSuiteError ReleaseVideoNodeID(int32_t node) {
  HOST_CALL("ReleaseVideoNodeID");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  if (!FindNode(node)) return suiteError_InvalidParms;
  --outstandingIds;
  return suiteError_NoError;
}

prSuiteError GetNodeInfo(int32_t id, char* type, prPluginID* hash, int32_t* flags) {
  HOST_CALL("GetNodeInfo");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  const TimelineNode* node = FindNode(id);
  if (!node) return suiteError_InvalidParms;
  // snprintf cuts a longer type so that it fits kMaxNodeTypeStringSize bytes, terminator included.
  std::snprintf(type, kMaxNodeTypeStringSize, "%s", node->type.c_str());
  *hash = HashOf(id);
  *flags = node->flags;
  return suiteError_NoError;
}

prSuiteError GetNodeInputCount(int32_t id, int32_t* count) {
  HOST_CALL("GetNodeInputCount");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  const TimelineNode* node = FindNode(id);
  if (!node) return suiteError_InvalidParms;
  *count = int32_t(node->inputs.size());
  return suiteError_NoError;
}

// *input is zeroed first, so each failure leaves 0. An input id of 0 in the model marks an input
// the host cannot hand out, and it fails like an index out of range.
prSuiteError AcquireInputNodeID(int32_t id, int32_t index, PrTime* offset, int32_t* input) {
  HOST_CALL("AcquireInputNodeID");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  *input = 0;
  const TimelineNode* node = FindNode(id);
  if (!node || index < 0 || index >= int32_t(node->inputs.size()) || node->inputs[index] == 0)
    return suiteError_Fail;
  *offset = 0;
  *input = node->inputs[index];
  ++outstandingIds;
  return suiteError_NoError;
}

prSuiteError GetNodeProperty(int32_t id, const char* key, PrMemoryPtr* value) {
  HOST_CALL("GetNodeProperty");
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  *value = nullptr;
  const TimelineNode* node = FindNode(id);
  if (!node) return suiteError_InvalidParms;
  auto it = node->properties.find(key);
  if (it == node->properties.end()) return suiteError_Fail;
  *value = HostNewPtr(uint32_t(it->second.size() + 1));
  if (!*value) return suiteError_Fail;
  std::memcpy(*value, it->second.c_str(), it->second.size() + 1);
  return suiteError_NoError;
}

prSuiteError GetParam(int32_t node, int32_t index, PrTime time, PrParam* param) {
  HOST_CALL("GetParam");
#if defined(_WIN32)
  return suiteError_NotImplemented;  // no GPU path in the Windows build of the host
#else
  return GetNodeParam(node, index, time, param);
#endif
}

}  // namespace

TimelineModel& Timeline() {
  static TimelineModel model;
  return model;
}

// Replaces the whole model and zeroes the id count, so node ids start again from 1.
void ResetTimeline() {
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  Timeline() = TimelineModel{};
  outstandingIds = 0;
}

int32_t AddTimelineNode(TimelineNode node) {
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  // The map is ordered, so rbegin holds the highest id: with nodes 1, 2 and 5 the next id is 6.
  const int32_t id = Timeline().nodes.empty() ? 1 : Timeline().nodes.rbegin()->first + 1;
  Timeline().nodes[id] = std::move(node);
  return id;
}

int32_t AddTransitionSegment(int32_t instanceId, int32_t inputA, int32_t inputB) {
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  // A negative flags value means the timeline lacks that input. It becomes input 0, which
  // AcquireInputNodeID refuses, and no clip node is made for it.
  auto clip = [](int32_t flags) {
    return flags < 0 ? 0 : AddTimelineNode({"RenderableNodeClipImpl", flags, {}, {}});
  };
  // Braced initialisers run left to right, so clip A gets the lower id. On an empty timeline with
  // both clips present, the clips are 1 and 2, the transition 3 and the compositor 4; segments
  // gains 4 and 3 is returned.
  TimelineNode transition{kVideoSegment_NodeType_Transition, 0, {clip(inputA), clip(inputB)}, {}};
  transition.properties[kVideoSegmentProperty_Transition_RuntimeInstanceID] =
      std::to_string(instanceId);
  const int32_t transitionId = AddTimelineNode(transition);
  const int32_t compositor =
      AddTimelineNode({kVideoSegment_NodeType_Compositor, 0, {transitionId}, {}});
  Timeline().segments.push_back(compositor);
  return transitionId;
}

int OutstandingTimelineIds() {
  std::lock_guard<std::recursive_mutex> hold(timelineLock);
  return outstandingIds;
}

void RegisterVideoSegmentSuite() {
  static const PrSDKVideoSegmentSuite suite{
      AcquireVideoSegmentsID, ReleaseVideoSegmentsID, GetSegmentCount,   GetSegmentInfo,
      AcquireNodeID,          ReleaseVideoNodeID,     GetNodeInfo,       GetNodeInputCount,
      AcquireInputNodeID,     GetNodeProperty,        GetParam};
  RegisterSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion4, &suite);
  // One table serves both versions, so a plug-in that acquires either one gets the same entries.
  RegisterSuite(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion6, &suite);
}

}  // namespace host
