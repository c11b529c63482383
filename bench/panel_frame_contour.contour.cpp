// Contour product: CPU time of one frame's panel preparation of the plot at 1024 x 576 (FFT size
// 8192, two stored snapshots shown), in ms per frame; the frame budget is 16 ms.

#include "PanelFrameBench.h"
