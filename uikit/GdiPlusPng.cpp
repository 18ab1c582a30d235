// CGdiPlusPng: frees the held image.
#include "uikit/GdiPlusPng.h"

CGdiPlusPng::~CGdiPlusPng() {
  delete m_pImage;
  m_pImage = nullptr;
}
