#pragma once

// What every sound output calls to fill a period: Out[0..NOut) with Len frames (the buffers
// come zeroed). FluidSynth's fluid_audio_func_t, so that one callback serves every output.
using TDeviceRender = int (*)(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]);
