#pragma once

#include <cstddef>

#include <sys/types.h>

// Reads into room until it holds size bytes or the file ends, retrying an interrupted
// read: the bytes read, or -1 with errno set when a read fails.
ssize_t read_up_to(int fd, char* room, size_t size);
