// Construction of a target-file record.
#include "down/DownFileEntry.h"

#include "down/DownGlobals.h"

// Gives each new entry the next id from g_nFileEntryId by an atomic increment, so the first id is
// 1; it starts with zero size and port, empty strings and no open file.
DownFileEntry::DownFileEntry()
    : nId(__atomic_add_fetch(&g_nFileEntryId, 1, __ATOMIC_RELAXED)), llSize(0), szName(), szDir(),
      szHost(), szUrlPath(), szUser(), szPassword(), szFinalPath(), szTempPath(), nPort(0),
      hFile(INVALID_HANDLE_VALUE) {}
