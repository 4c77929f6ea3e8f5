// The two marker files in the plug-in data folder. Only whether a marker can be opened counts;
// its content is never read.
#pragma once

// "DISABLE_GPU.xml": the GPU filter refuses every instance.
bool GpuDisabledMarkerPresent();
// "REALTIME_RENDER_FLAG.xml": GPU instances report themselves as realtime.
bool RealtimeMarkerPresent();
