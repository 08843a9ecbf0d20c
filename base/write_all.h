#pragma once

#include <cstddef>

// Writes all count bytes to fd, retrying an interrupted write and waiting for a
// descriptor left non-blocking to take more; false when a write fails.
bool write_all(int fd, const char* bytes, size_t count);
