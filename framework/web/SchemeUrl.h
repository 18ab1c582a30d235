// URLs of a resource scheme: the file one names, and a relative link resolved against one.
#pragma once
#include <string>

#include "framework/web/ResourceScheme.h"

// The file that a URL of the scheme names, or null: another scheme or host, a name that is none
// of its files. The scheme and host match in any case; the query and fragment do not count.
const SchemeFile* FindSchemeFile(const ResourceScheme& scheme, const wchar_t* url);
// The link resolved against base as a browser resolves it (RFC 3986: the base's folder, "." and
// ".." segments, a path from the root, a query or fragment alone, a URL of its own). False when
// base is not a URL of the scheme. May throw std::bad_alloc.
bool CombineSchemeUrl(const ResourceScheme& scheme, const wchar_t* base, const wchar_t* link,
                      std::wstring* combined);
