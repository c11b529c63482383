/*
 * Paints components into images and saves them below one artefact folder. writeComponentPng()
 * chains the two steps, and the writer asks artefactFolder() for the place each time, so the
 * folder is created again if it has gone.
 */
#include "support/TestArtefacts.h"

#include <RyxProduct.h>

#include <cstdlib>

namespace ryx::test
{
juce::File artefactFolder()
{
    // A relative path is ignored like an unset variable, since juce::File expects absolute ones.
    const char* configured = std::getenv("RYX_TEST_ARTEFACTS");
    juce::File folder = configured != nullptr && juce::File::isAbsolutePath(configured)
                            ? juce::File(configured)
                            : juce::File::getCurrentWorkingDirectory().getChildFile("test-artefacts");
    folder.createDirectory();
    return folder;
}

const char* productArtefactName()
{
    switch (RyxProduct::kind)
    {
        case ProductKind::contour:
            return "contour";
        case ProductKind::limiter:
            return "limiter";
        case ProductKind::gain:
            break;
    }
    return "gain";
}

juce::Image paintComponent(juce::Component& component, float scale)
{
    // An opaque component yields a snapshot without alpha, hence the conversion.
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale)
        .convertedToFormat(juce::Image::ARGB);
}

juce::File writeArtefactPng(const juce::Image& image, const juce::String& name)
{
    if (!image.isValid())
        return {};
    const juce::File file = artefactFolder().getChildFile(name + ".png");
    // The name may contain sub-folders, which must exist before the stream opens.
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
        return {};
    return file;
}

juce::Image writeComponentPng(juce::Component& component, const juce::String& name, float scale)
{
    juce::Image image = paintComponent(component, scale);
    writeArtefactPng(image, name);
    return image;
}
} // namespace ryx::test
