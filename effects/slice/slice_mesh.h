// Vazud's strips: the mesh that cuts the frame into parallel strips at an angle, the schedule
// that says when each strip leaves and which way, the travel that moves it along its own length,
// and the sample times of the passes that draw it. The passes (slice_passes.h) draw from these.
//
// World frame of the strips: the camera looks down -z with a 90-degree field of view and the
// aspect ratio rho = width x pixelAspect / height; the mesh lies at z = -4, so the frame spans
// 8 rho by 8 units, x from -4 rho to 4 rho and y from -4 to 4.
#pragma once

#include <cstdint>

#include "framework/render/slot.h"

// Room for 64 strips of four vertices; the Slices control allows 2 to 32.
constexpr int32_t SliceStripCapacity = 64;
constexpr int32_t SliceMeshVertexCount = 4 * SliceStripCapacity;

// rho: the frame's width over its height, with the pixel aspect, in single precision.
float SliceFrameRatio(int32_t width, int32_t height, float pixelAspect);

// The strips that a count asks for, within the mesh's room.
int32_t SliceStripCount(int32_t slices);

// The cuts' angle as the mesh and the strip passes take it: the Angle control's degrees in
// radians, the sign turned. Worked out once per frame; the glow's blurs take the degrees.
float SliceCutAngle(float degrees);

// Builds `slices` strips across the frame turned by `angle` (radians), uploads all 256 vertices
// and indices into two new GL buffers whose ids go to the out-parameters, and leaves the vertex
// buffer bound with its pointers set for the passes that follow. `program` and `flags` are not
// read. Returns UploadMesh's result.
int32_t SliceBuildMesh(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                       uint32_t flags, int32_t width, int32_t height, float pixelAspect,
                       float angle, int32_t slices, uint32_t* vertexBuffer, uint32_t* indexBuffer);

// How the strip passes draw the strips without a seam. Two neighbouring strips share a cut, but
// each is drawn with its own travel, so their rounded edges need not meet; and a jitter may pull
// the outer strips off the frame's rim. So every strip is drawn a margin wider and longer than it
// is (slice_strip.vert moves its corners out, its texture coordinate and tags with them), and the
// fragment shaders keep, of every strip, only the fragments of its own lane, which they work out
// from their window position in the same way in every strip's draw: each sample of the frame
// belongs to exactly one lane, the frame beyond the outer cuts to the outer lanes.
struct SliceOutline {
  // `stripmargin`: the margin across the strips (towards their u+ cut) and along them (towards
  // their v+ end), in world units.
  float margin[4];
  // `marginshare`: texture units per world unit in x and in y; the margin as a share of a
  // strip's width and of its length (what it adds to the corner tags).
  float share[4];
  double across[2];        // unit vector across the strips
  double lanePerPixel[2];  // the lane coordinate's change per window pixel in x and in y
  double laneOrigin;       // the lane coordinate at window position (0, 0), without jitter
  double stripWidth;       // W, world units
  int32_t count;
};

SliceOutline SliceOutlineFor(int32_t width, int32_t height, float pixelAspect, float angle,
                             int32_t slices);

// `lanecoord` for a sample whose strips are moved by `jitter` (world units): the fragment at
// window position (x, y) lies in lane floor(x lanecoord.x + y lanecoord.y + lanecoord.z), clamped
// to the lanes 0 to lanecoord.w.
void SliceLaneCoord(const SliceOutline& outline, const double jitter[2], float laneCoord[4]);

// The lanes as window columns. Where the cuts stand upright (Angle 0) lanecoord.y is 0, and a
// fragment's lane depends on its column alone: lane i holds the columns first[i] to
// first[i + 1] - 1 (none when the two are equal), as InOwnLane works it out, in its
// single-precision steps from the column's centre. `upright` is false at every other angle: there
// the lanes cross the rows.
struct SliceLaneColumns {
  bool upright;
  int32_t first[SliceStripCapacity + 1];
};
SliceLaneColumns SliceLaneColumnsFor(const float laneCoord[4], int32_t width);

// What ShowsHere makes of a strip's fragments in its lane where the cuts stand upright: it keeps
// them all (`Whole`: every one reads inside the strip's own picture), drops them all (`Hidden`:
// the strip has none in the frame, or each lies beyond its picture by more than ShowsHere's tie
// where the lane's other strip reads inside its own), or must choose fragment by fragment:
// `Along` where every fragment reads inside both pictures across the strips (s), so that how far
// one lies outside is measured along them (t) alone, `Chosen` elsewhere.
enum class SliceShowing { Whole, Hidden, Along, Chosen };

// How a strip shows, the rows that its quad reaches in the frame and, of those, the rows where
// it reads inside its picture across and along, where ShowsHere keeps every fragment. Each pair
// of rows is the first and the last; none when the first is above the last.
struct SliceStripShowing {
  SliceShowing kind;
  int32_t rows[2];
  int32_t inside[2];
};

// The showing of a strip in the lane of columns firstColumn to lastColumn, from where its picture
// and the lane's other picture stand: each moved from rest by a shift in window pixels (x right,
// y up). Upright strips are as long as the frame is high, and drawn `marginPixels` longer at both
// ends (slice_strip.vert).
SliceStripShowing SliceStripShowingFor(int32_t width, int32_t height, int32_t firstColumn,
                                       int32_t lastColumn, const double ownShift[2],
                                       const double otherShift[2], double marginPixels);

// When a strip moves (normalised to the transition: the earliest start is 0, the latest end 1)
// and which way along its length.
struct SliceStrip {
  float start;
  float end;
  float direction;  // +1 or -1
};

struct SliceSchedule {
  int32_t count;
  SliceStrip strips[SliceStripCapacity];
};

// The schedule of the burn and mesh passes, worked out once per frame and handed to both. Seeds
// the process-wide normal-random generator with `seed` first; the random order then draws from
// it.
SliceSchedule SliceScheduleFor(int32_t slices, int32_t horizontal, int32_t randomOrder,
                               int32_t seed, float startCenter, float delay);

// A strip's own progress at sample time tau: 0 before its window, 1 after it.
float SliceLocalProgress(const SliceStrip& strip, float tau);

// How far the strips travel: along their own length, a full travel being length x scale.
struct SliceTravel {
  double along[2];  // unit vector along the strips: (cos, sin) of the cuts' angle + pi / 2
  float length;     // the strip length L
  float scale;      // k: cuts the travel's extent to the frame height or width
};

SliceTravel SliceTravelFor(int32_t width, int32_t height, float pixelAspect, float angle);

// Clip A's displacement along the travel for a strip with local progress q at sample time tau;
// clip B's strip follows a full travel behind it.
double SliceDistance(const SliceTravel& travel, float direction, float q, float tau,
                     float endCenter);

// Sample j of sampleCount spread over blurAmount x 0.06 of the transition around `progress`,
// clamped to [0, 1].
float SliceSampleTime(int32_t j, int32_t sampleCount, float blurAmount, float progress);
