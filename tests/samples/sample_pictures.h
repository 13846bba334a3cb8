#pragma once

#include <QImage>
#include <cstdint>

namespace tarvex {

// A picture with the traits of a photograph, the same for the same arguments: a graded sky, lit
// hills and spheres with soft shading, fine grain over everything, and hard edges between them.
// Format_RGB32.
QImage PhotoLikePicture(int width, int height, std::uint32_t seed = 1);

// Peak signal-to-noise ratio in dB of `b` against `a` over the red, green and blue channels;
// infinity when they are equal. Both must have the same size.
double PeakSignalToNoise(const QImage& a, const QImage& b);

}  // namespace tarvex
