// History bars: the colour of their role (see history_vertex.glsl).
#include "common.glsl"

void main()
{
    gl_FragColor = fragColorVar;
}
