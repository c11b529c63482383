// What every vertex shader hands to the fragment shaders.
varying vec2 fragPositionVar;
varying vec4 fragColorVar;
varying vec2 fragTexCoordVar;
varying float fragTextureRow;
varying float fragBucketCount;
varying float fragBucketOffset;
