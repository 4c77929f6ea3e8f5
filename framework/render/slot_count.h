// How many GPU context slots a plug-in keeps: one per device index the host may hand a GPU frame
// (slot.h keeps them, with the effect-API path's one slot). A header of its own so that the
// error codes, which number the GPU slots, read it without GL's headers.
#pragma once

constexpr int GpuSlotCount = 12;
