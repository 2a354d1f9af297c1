// Loads .bmp and .ico files into bitmaps of the model with the platform's LoadImage.
#pragma once

#include "barmenu/graphics.hpp"

namespace vr::win {

class Win32ImageLoader : public IImageLoader {
 public:
  TBitmap LoadPicture(const std::u16string& path, int iconSize = 0) override;
};

}  // namespace vr::win
