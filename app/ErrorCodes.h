// The ErrorType codes of the "Error" status and the "DL_Error" report, each with when it is sent.
#pragma once

// A fetch from the main source failed: the version file from domainurl and domainurlhttp (the
// fallback bases are tried next), the archive's transfer (kErrorArchiveTransfer follows) or the
// part files' transfer (a restart from the fallback source follows).
const wchar_t kErrorTransfer[] = L"11";
// The version file came from neither fallback base either; kErrorNoVersion follows at once.
const wchar_t kErrorNoVersionFallback[] = L"12";
// Right after kErrorTransfer for the archive: paused and restarted from the fallback source.
const wchar_t kErrorArchiveTransfer[] = L"23";
// Right after kErrorNoVersionFallback: no version, so Install is offered again.
const wchar_t kErrorNoVersion[] = L"24";
// No usable part list: fetched from no source, or it names a part file the folder cannot hold.
const wchar_t kErrorNoPartList[] = L"25";
// The downloaded archive failed its check: deleted, paused and fetched again.
const wchar_t kErrorArchiveCheck[] = L"33";
// A part file failed its check after the transfer (before the pause); "c3" parts have their own.
const wchar_t kErrorPartCheck[] = L"34";
const wchar_t kErrorC3PartCheck[] = L"35";
// The same failed part once more, with the pause that restarts its download.
const wchar_t kErrorPartRestart[] = L"36";
const wchar_t kErrorC3PartRestart[] = L"37";
// The extraction failed: a target it could not write (the archive stays), or an archive that
// does not decode (deleted and fetched again).
const wchar_t kErrorExtraction[] = L"41";
