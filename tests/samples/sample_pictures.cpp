/*
 * Draws a repeatable photograph-like test picture and measures how far two pictures differ. Each
 * pixel starts as sky, is replaced by land below the ridge line and then by any sphere covering
 * it, and gets grain last. The grain comes from a seeded generator drawn in a fixed order, so
 * equal arguments give equal pixels. Tests compare against fixed decibel limits, so a change to a
 * formula or to the order of draws can move their results.
 */
#include "samples/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tarvex {

namespace {

// A linear congruential generator that relies on unsigned 32-bit wrap-around.
class TGrain {
 public:
  explicit TGrain(std::uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  // Roughly normal, mean 0, spread about 1.
  double Next() {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      state_ = state_ * 1664525u + 1013904223u;
      // The low bits of such a generator repeat quickly, so the top 24 are used, scaled to 0 up to
      // but not including 1.
      sum += static_cast<double>(state_ >> 8) / 16777216.0;
    }
    // Four uniform values sum to a mean of 2 with a spread of about 0.577; times 1.7 that is about
    // 0.98. Results stay within -3.4 and 3.4.
    return (sum - 2.0) * 1.7;
  }

 private:
  std::uint32_t state_;
};

struct TSphere {
  double x, y, radius;
  double r, g, b;
};

int Clamp(double v) {
  return static_cast<int>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

QImage PhotoLikePicture(int width, int height, std::uint32_t seed) {
  QImage picture(width, height, QImage::Format_RGB32);
  // A size of zero gives a null picture too, so the divisions by w, h and the radii below never
  // meet a zero.
  if (picture.isNull()) return picture;
  TGrain grain(seed);
  const double w = width;
  const double h = height;
  const TSphere spheres[] = {
      {0.22 * w, 0.62 * h, 0.14 * h, 200, 60, 40},
      {0.55 * w, 0.70 * h, 0.20 * h, 60, 120, 200},
      {0.80 * w, 0.55 * h, 0.10 * h, 230, 200, 70},
      {0.40 * w, 0.35 * h, 0.06 * h, 120, 200, 110},
  };
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double u = x / w;
      const double v = y / h;
      // Sky: deep blue above, hazy orange near the horizon.
      double r = 40 + 190 * v * v;
      double g = 80 + 110 * v;
      double b = 200 - 60 * v;
      // Hills: two ridges of green-brown land, darker towards the bottom.
      const double ridge = 0.58 + 0.06 * std::sin(u * 9.0 + 0.5) + 0.03 * std::sin(u * 23.0);
      if (v > ridge) {
        // Runs from 0 at the ridge to nearly 1 at the bottom row. The ridge stays between 0.49 and
        // 0.67, so the divisor is well above zero.
        const double depth = (v - ridge) / (1.0 - ridge + 1e-9);
        const double slope = std::cos(u * 9.0 + 0.5);
        r = 90 + 40 * slope - 50 * depth;
        g = 110 + 30 * slope - 40 * depth + 12 * std::sin(u * 140.0) * std::sin(v * 90.0);
        b = 50 + 10 * slope - 20 * depth;
      }
      for (const TSphere& s : spheres) {
        const double dx = (x - s.x) / s.radius;
        const double dy = (y - s.y) / s.radius;
        const double d2 = dx * dx + dy * dy;
        // Outside the disc; going on would take the root of a negative number.
        if (d2 >= 1.0) continue;
        const double dz = std::sqrt(1.0 - d2);
        // Light from the upper left, with a highlight.
        const double light = std::max(0.0, (-0.5 * dx - 0.6 * dy + 0.62 * dz));
        const double shine = std::pow(light, 24.0);
        r = s.r * (0.25 + 0.75 * light) + 255 * shine * 0.6;
        g = s.g * (0.25 + 0.75 * light) + 255 * shine * 0.6;
        b = s.b * (0.25 + 0.75 * light) + 255 * shine * 0.6;
      }
      const double n = 4.0 * grain.Next();
      // Just one draw happens inside the call, so the unspecified order of argument evaluation
      // cannot change the picture. Every pixel takes two draws, whatever it shows.
      row[x] = qRgb(Clamp(r + n), Clamp(g + n + 1.5 * grain.Next()), Clamp(b + n));
    }
  }
  return picture;
}

double PeakSignalToNoise(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) throw std::invalid_argument("the pictures differ in size");
  const QImage pa = a.convertToFormat(QImage::Format_RGB32);
  const QImage pb = b.convertToFormat(QImage::Format_RGB32);
  double squares = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
    for (int x = 0; x < pa.width(); ++x) {
      const double dr = qRed(ra[x]) - qRed(rb[x]);
      const double dg = qGreen(ra[x]) - qGreen(rb[x]);
      const double db = qBlue(ra[x]) - qBlue(rb[x]);
      squares += dr * dr + dg * dg + db * db;
    }
  }
  // Equal pictures would otherwise divide by zero below.
  if (squares == 0) return std::numeric_limits<double>::infinity();
  const double mean = squares / (3.0 * pa.width() * pa.height());
  // If each channel is off by 1, the mean is 1 and the result is 10 * log10(65025), about 48.1 dB.
  return 10.0 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace tarvex
