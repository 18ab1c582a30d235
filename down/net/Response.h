// Reading the head of an HTTP answer: status, header values and where the head ends.
#pragma once
#include <string>

// The status: the 3 characters at offset 9 as a decimal number; 0 when fewer bytes arrived.
int ResponseStatus(const char* data, int n);
// True when "HTTP/" occurs within the n bytes.
bool ResponseIsHttp(const char* data, int n);
// The text after `name` (e.g. "Location: ", matched exactly) up to the next CR LF within the n
// bytes, if it is shorter than maxLength characters. False when absent, unterminated or longer.
bool ResponseHeader(const char* data, int n, const char* name, size_t maxLength, std::string* value);
// Offset just past the CR LF CR LF ending the head within the n bytes, -1 when not there.
int ResponseHeadEnd(const char* data, int n);
