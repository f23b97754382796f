// What a line is, for every function that reads a text file into lines.
//
// A line ends with a line feed; a carriage return just before it belongs to the line end, so
// files written with either convention read the same. A last line without a line feed is a
// line like any other. Lines may be of any length and hold any bytes, zero bytes included.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tv::lines {

// Hands each line of data[0, size) that a line feed ends to emit, without its line end. When
// at_end is set, what follows the last line feed is a last line too (if there is anything).
// Returns the number of bytes used up; the rest begins a line that later data continues.
template <class Emit>
size_t Split(const char* data, size_t size, bool at_end, Emit&& emit) {
  const char* p = data;
  const char* end = data + size;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (lf == nullptr) break;
    const char* stop = lf;
    if (stop > p && stop[-1] == '\r') --stop;
    emit(std::string_view(p, size_t(stop - p)));
    p = lf + 1;
  }
  if (at_end && p < end) {
    emit(std::string_view(p, size_t(end - p)));
    p = end;
  }
  return size_t(p - data);
}

}  // namespace tv::lines
