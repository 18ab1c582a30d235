// How many file transfers hold a connection at once, and the most of them since a reset: the
// memory of a long list follows it (a benchmark prints it beside the memory).
#pragma once

// Around each transfer, from its easy handle's creation to its clean-up.
void NoteTransferLive();
void NoteTransferEnded();

int PeakLiveTransfers();
// Starts the peak from the transfers live now.
void ResetPeakLiveTransfers();
