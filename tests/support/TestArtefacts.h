#pragma once

// Pictures the tests write for people to look at: components painted into images and saved as
// PNG files below the build folder (the test HOME is removed when the process ends).

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx::test
{
/** The folder test artefacts go to: $RYX_TEST_ARTEFACTS (set for every CTest entry to
    <build>/test-artefacts), else test-artefacts/ in the working directory. Created on demand. */
juce::File artefactFolder();

/** Paints a component (and its children) into an ARGB image of its own size times scale. The
    component needs no window; give it bounds first. Message thread. */
juce::Image paintComponent(juce::Component& component, float scale = 1.0f);

/** Writes an image as <artefactFolder>/<name>.png (name may hold sub-folders, '/'-separated)
    and returns the file; an invalid file when the image is empty or cannot be written. */
juce::File writeArtefactPng(const juce::Image& image, const juce::String& name);

/** The name of the product these tests are built for ("gain", "contour" or "limiter"), for the
    names of its artefacts. */
const char* productArtefactName();

/** Paints a component and writes it as a PNG artefact in one step; returns the image. */
juce::Image writeComponentPng(juce::Component& component, const juce::String& name, float scale = 1.0f);
} // namespace ryx::test
