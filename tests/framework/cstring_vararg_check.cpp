// Must not compile: a CString passed through "..." (the build makes that an error). The test
// framework_cstring_vararg builds this file and expects exactly that error.
#include "framework/String.h"

int Count(const wchar_t* format, ...);

int CountName(const CString& name) { return Count(L"%s", name); }
