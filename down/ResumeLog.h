// The resume log of a segmented download: beside the output file (its path with ".dat"
// appended), one binary record per byte range with its place, the bytes written and its mirror.
// Every file operation on a log runs under g_csLogFile.
#pragma once
#include <vector>

struct DownSegment;

// Longest record: 56 bytes and the four strings of a range at their buffer sizes.
const int kMaxSegmentRecord = 56 + 1023 + 1023 + 259 + 259;

// Writes the range's record (little-endian, no padding) into buffer; returns its length.
int WriteSegmentRecord(char* buffer, const DownSegment* range);
// Reads one record from at most `available` bytes into a new range (only the persistent fields
// set). Returns the bytes consumed, or 0 when the record is damaged (a string without its NUL
// or too long for its field); *range is then null.
int ReadSegmentRecord(const char* source, int available, DownSegment** range);

// Every open and deletion of a log goes through a handle confirmed to be the log's path: a link
// in its place is refused (kErrorLinkOnPath), never written, truncated or deleted through.

// Writes a new log for the ranges (replacing any old one) and keeps it open: each range gets
// its record offset and the shared log. False when the log cannot be written; the ranges then
// have no log. When the log cannot even be opened, the open's error is the last error.
bool createlog(const char* outputPath, const std::vector<DownSegment*>& ranges);

// Reads the log of the output file into new ranges that share the open log. The log must fit
// the download: byte and record counts agree with the file, each record is whole, the ranges
// follow one another from 0 to remoteSize, and no range claims bytes beyond fileSize (the
// output file's present length). False (the log closed, no ranges) when there is no log or it
// does not fit; the caller then lays the file out anew.
bool loadlog(const char* outputPath, long long remoteSize, long long fileSize,
             std::vector<DownSegment*>* ranges);

// Rewrites the range's record. A record whose length changed (its mirror's host or path
// changed) no longer fits its place: then the whole log is rewritten with the latest record of
// every range. True at once for a range without a log.
bool updatelog(DownSegment* range);

// Closes the log the ranges share and frees it; the ranges are left without a log.
void closelog(const std::vector<DownSegment*>& ranges);
// Deletes the log of a download that is complete.
void deletelog(const char* outputPath);
