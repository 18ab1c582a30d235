// CGdiPlusPngResource: resource bytes copied into locked global memory, decoded once.
#include "uikit/GdiPlusPngResource.h"

#include <cstring>

IStream* OpenResourceStream(UINT id, LPCWSTR type, HINSTANCE module, HGLOBAL* block) {
  *block = nullptr;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!res) return nullptr;
  DWORD size = SizeofResource(module, res);
  HGLOBAL data = LoadResource(module, res);
  const void* bytes = data ? LockResource(data) : nullptr;
  // A zero-size resource is refused.
  if (!bytes || size == 0) return nullptr;
  // The bytes are copied into a movable global block, which is the kind of memory
  // CreateStreamOnHGlobal takes.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!mem) return nullptr;
  // The block stays locked until FreeResourceBlock, whose single unlock matches this lock.
  void* dst = GlobalLock(mem);
  if (!dst) {
    GlobalFree(mem);
    return nullptr;
  }
  memcpy(dst, bytes, size);
  IStream* stream = nullptr;
  // FALSE means releasing the stream leaves the block alone. The caller then owns it through the
  // handle.
  if (FAILED(CreateStreamOnHGlobal(mem, FALSE, &stream)) || !stream) {
    GlobalUnlock(mem);
    GlobalFree(mem);
    return nullptr;
  }
  *block = mem;
  return stream;
}

void FreeResourceBlock(HGLOBAL* block) {
  if (!*block) return;
  GlobalUnlock(*block);
  GlobalFree(*block);
  *block = nullptr;
}

CGdiPlusPngResource::~CGdiPlusPngResource() { Free(); }

void CGdiPlusPngResource::Free() {
  delete m_pImage;
  m_pImage = nullptr;
  FreeResourceBlock(&m_hBuffer);
}

bool CGdiPlusPngResource::Load(UINT id, LPCWSTR type, HINSTANCE module) {
  // Freeing first means a failed load, such as a dialog id or a missing id, leaves the holder
  // empty, not holding the old image.
  Free();
  IStream* stream = OpenResourceStream(id, type, module, &m_hBuffer);
  if (!stream) return false;
  m_pImage = Gdiplus::Image::FromStream(stream, FALSE);
  // Only the stream is released here. m_hBuffer keeps the bytes for as long as m_pImage lives.
  stream->Release();
  if (m_pImage && m_pImage->GetLastStatus() == Gdiplus::Ok) return true;
  // Free deletes any partly made image and frees the block.
  Free();
  return false;
}
