#pragma once

#include <QImage>
#include <string>

namespace tarvex {

// The most memory the picture library may take for the pixels of a picture read from a file
// for a paste: 16 million pixels of 32 bits, far more than any entry holds. The paste makes a
// few pictures of that size at most, so that the whole stays within a few hundred MB.
inline constexpr int PastePictureLimitMiB = 64;

struct TPictureFile {
  QImage picture;     // null when the file was not read
  std::string error;  // why not, when it was not
};

// Reads a picture file of any format the picture library knows, with bounded memory: a PNG whose
// chunk lengths run past the end of the file is refused before the library sees it (it would
// reserve the claimed length first), and so are pictures whose 32-bit pixels would take more
// than PastePictureLimitMiB.
TPictureFile ReadPastePicture(const std::string& fileName);

// For a PNG file: a text that names the first chunk whose length runs past the end of the file;
// empty when there is none, and for any file that is not a PNG.
std::string PngChunkOverrun(const std::string& fileName);

}  // namespace tarvex
