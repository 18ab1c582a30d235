// CGdiPlusPngResource: a GDI+ image decoded from an image resource of a module.
#pragma once
#include "uikit/GdiPlusPng.h"

class CGdiPlusPngResource : public CGdiPlusPng {
public:
  CGdiPlusPngResource() = default;
  ~CGdiPlusPngResource() override;

  // Replaces the held image by resource (id, type) of module (null: the executable). False
  // leaves the holder empty.
  bool Load(UINT id, LPCWSTR type = L"PNG", HINSTANCE module = nullptr);
  // Deletes the image, then unlocks and frees the memory it was read from.
  void Free();

  HGLOBAL m_hBuffer = nullptr;  // owned copy of the resource bytes, locked while an image is held
};

// Copies a resource into a new movable memory block and opens an IStream on it (the stream
// does not free the block). Null on failure, with nothing left allocated. Shared with the GIF.
IStream* OpenResourceStream(UINT id, LPCWSTR type, HINSTANCE module, HGLOBAL* block);
// Unlocks and frees a block made by OpenResourceStream, and clears the handle.
void FreeResourceBlock(HGLOBAL* block);
